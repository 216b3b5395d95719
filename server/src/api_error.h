#pragma once

#include <QString>
#include <stdexcept>

namespace olvista::server {

// Thrown by handlers to refuse a request; the dispatcher turns it into {"message": ...}.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const QString &message)
        : std::runtime_error(message.toStdString()), m_status(status) {}

    int status() const { return m_status; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int m_status;
};

} // namespace olvista::server

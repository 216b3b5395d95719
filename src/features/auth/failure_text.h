#pragma once

#include <QString>
#include <exception>

// What a view shows when a sign-in step fails for a reason other than the server's answer,
// such as a secure store that refused to save the session.
QString failureText(const std::exception &error);

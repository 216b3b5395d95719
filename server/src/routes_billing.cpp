/*
 * Sells a virtual number, for good or by the month, and reports whether the user has one. A new
 * payment either succeeds at once or waits as pending, depending on the configured payment mode; a
 * pending one is finished by the form on its HTML page. Both ways end in activate, which writes
 * the number, the plan and its end time to the user's row. The payment's success and the
 * activation share a transaction, so that one is not kept without the other.
 */
#include "api_error.h"
#include "db.h"
#include "router.h"
#include "services.h"
#include "time_util.h"
#include "tokens.h"
#include "users.h"

#include <QRegularExpression>

namespace olvista::server {

namespace {

// A month is a fixed 30 days, 2,592,000,000 ms. That is more than a 32-bit int holds, hence the
// LL.
constexpr qint64 kMonthMs = 30LL * 24 * 3600 * 1000;

// The key is what clients send and what the payments and users tables store; the title is only
// shown on the payment page. The amount is in whole roubles.
struct Plan {
    const char *key;
    const char *title;
    int amount;
};

// Stored payments are looked up here by key, so renaming or dropping a key makes planFor refuse
// the old rows. The price is not stored with a payment: a changed amount also shows on pending
// ones.
constexpr Plan kPlans[] = {{"one_time", "Lifetime", 200}, {"monthly", "Monthly", 50}};

// The reference points into kPlans, so it stays valid after the call.
const Plan &planFor(const QString &key) {
    for (const Plan &plan : kPlans) {
        if (key == QLatin1String(plan.key))
            return plan;
    }
    throw ApiError(400, QStringLiteral("\"plan\" must be \"one_time\" or \"monthly\""));
}

Json paymentJson(const QString &id, const Plan &plan, const QString &status) {
    return Json{{"id", ss(id)},
                {"plan", plan.key},
                {"amount", plan.amount},
                {"currency", "RUB"},
                {"status", ss(status)}};
}

// Draws numbers such as +11110042317 until one is not in use. Nothing reserves the result, so the
// caller should store it within the same transaction, as activate does for its callers.
QString freeVirtualNumber(Db &db) {
    while (true) {
        const QString number = QStringLiteral("+1111") + randomDigits(7);
        if (!db.scalar(QStringLiteral("SELECT 1 FROM users WHERE anon_phone = ?"), {number}))
            return number;
    }
}

// A number given earlier is kept on renewal, and only the plan and its end change. The user's row
// must exist, because the lookup result is used without a check.
void activate(Db &db, const QString &userId, const Plan &plan) {
    if (db.scalar(QStringLiteral("SELECT anon_phone FROM users WHERE id = ?"), {userId})
            ->toString()
            .isEmpty())
        db.exec(QStringLiteral("UPDATE users SET anon_phone = ? WHERE id = ?"),
                {freeVirtualNumber(db), userId});
    // Zero stands for a plan without an end. A monthly plan runs from the moment of activation,
    // not from when the payment was created.
    const qint64 until =
        QLatin1String(plan.key) == QLatin1String("monthly") ? nowMs() + kMonthMs : 0;
    db.exec(QStringLiteral("UPDATE users SET plan = ?, plan_until_ms = ? WHERE id = ?"),
            {QLatin1String(plan.key), until, userId});
}

Reply status(Services &s, Request &request) {
    const bool active = hasActiveNumber(s.db, request.userId);
    QSqlQuery row =
        s.db.exec(QStringLiteral("SELECT anon_phone, plan, plan_until_ms FROM users WHERE id = ?"),
                  {request.userId});
    // A query starts before its first row, so it must be advanced before values are read.
    row.next();
    // The row keeps the number and plan after a monthly plan lapses, so both are blanked here
    // unless the number is active.
    Json answer{{"anon_active", active},
                {"anon_phone", active ? ss(row.value(0).toString()) : std::string()},
                {"plan", active ? ss(row.value(1).toString()) : std::string()}};
    // A lifetime plan has an end of 0, so the field is left out rather than sent as a date in
    // 1970.
    if (active && row.value(2).toLongLong() > 0)
        answer["active_until"] = ss(isoFromMs(row.value(2).toLongLong()));
    return Reply::json(answer);
}

Reply createPayment(Services &s, Request &request) {
    const Plan &plan = planFor(requireString(request.jsonBody(), "plan"));
    // An active plan cannot be extended early; a monthly user can pay again only once it has
    // lapsed.
    if (hasActiveNumber(s.db, request.userId))
        throw ApiError(409, QStringLiteral("The virtual number is already active"));
    // The id must fit the pattern in loadPayment, 32 lowercase hex digits, or its payment page
    // would answer 404.
    const QString id = randomHex(16);
    Transaction transaction(s.db);
    const bool instant = s.config.payments == PaymentMode::Instant;
    const QString state = instant ? QStringLiteral("succeeded") : QStringLiteral("pending");
    s.db.exec(QStringLiteral("INSERT INTO payments (id, user_id, plan, status, created_ms) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {id, request.userId, QLatin1String(plan.key), state, nowMs()});
    if (instant)
        activate(s.db, request.userId, plan);
    transaction.commit();
    // An instant payment is already settled, so its payment_url is empty and the client has no
    // page to open.
    return Reply::json(
        Json{{"auto_confirmed", instant},
             {"payment_url", instant ? std::string() : ss(s.origin + QStringLiteral("/pay/") + id)},
             {"payment", paymentJson(id, plan, state)}},
        201);
}

struct PaymentRow {
    QString userId;
    QString plan;
    QString status;
};

// A malformed id gets the same 404 as an unknown one, but without a query.
PaymentRow loadPayment(Db &db, const QString &id) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    if (pattern.match(id).hasMatch()) {
        QSqlQuery row = db.exec(
            QStringLiteral("SELECT user_id, plan, status FROM payments WHERE id = ?"), {id});
        if (row.next())
            return {row.value(0).toString(), row.value(1).toString(), row.value(2).toString()};
    }
    throw ApiError(404, QStringLiteral("No such payment"));
}

// The body is inserted as it is, without escaping, so callers must pass finished markup.
QString page(const QString &body) {
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<title>Olvista payment</title></head>"
                          "<body style=\"font-family:sans-serif;max-width:28em;margin:3em auto\">"
                          "%1</body></html>")
        .arg(body);
}

// Showing the page changes nothing; only the form's POST confirms. A payment that has succeeded
// gets no form.
Reply paymentPage(Services &s, Request &request) {
    const QString &id = request.params[0];
    const PaymentRow payment = loadPayment(s.db, id);
    const Plan &plan = planFor(payment.plan);
    if (payment.status == QLatin1String("succeeded"))
        return Reply::html(page(QStringLiteral("<h1>Payment complete</h1>"
                                               "<p>You can return to Olvista.</p>")));
    return Reply::html(page(QStringLiteral("<h1>Virtual number: %1</h1><p>%2 RUB</p>"
                                           "<form method=\"post\" action=\"/pay/%3/confirm\">"
                                           "<button type=\"submit\">Pay</button></form>")
                                .arg(QLatin1String(plan.title))
                                .arg(plan.amount)
                                .arg(id)));
}

Reply confirmPayment(Services &s, Request &request) {
    const QString &id = request.params[0];
    const PaymentRow payment = loadPayment(s.db, id);
    // A form sent twice finds the payment succeeded and skips the activation, so it does not
    // restart the month.
    if (payment.status != QLatin1String("succeeded")) {
        Transaction transaction(s.db);
        s.db.exec(QStringLiteral("UPDATE payments SET status = 'succeeded' WHERE id = ?"), {id});
        // This route has no signed-in user, so the number goes to the user stored with the
        // payment, whoever opened the link.
        activate(s.db, payment.userId, planFor(payment.plan));
        transaction.commit();
    }
    return Reply::html(
        page(QStringLiteral("<h1>Payment complete</h1><p>You can return to Olvista.</p>")));
}

} // namespace

void addBillingRoutes(Router &router, Services &s) {
    router.add(Method::Get, QStringLiteral("/api/v1/billing/status"), Access::User,
               [&s](Request &r) { return status(s, r); });
    router.add(Method::Post, QStringLiteral("/api/v1/billing/payment"), Access::User,
               [&s](Request &r) { return createPayment(s, r); });
    // The payment id in the link is the permission; a browser has no token.
    router.add(
        Method::Get, QStringLiteral("/pay/{}"), Access::Public,
        [&s](Request &r) { return paymentPage(s, r); }, kJsonBodyLimit, true);
    // The final true marks the path as secret, so the payment id stays out of the log. The body
    // limit is the default, spelled out only to reach that argument.
    router.add(
        Method::Post, QStringLiteral("/pay/{}/confirm"), Access::Public,
        [&s](Request &r) { return confirmPayment(s, r); }, kJsonBodyLimit, true);
}

} // namespace olvista::server

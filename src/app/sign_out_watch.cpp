#include "app/sign_out_watch.h"

#include "core/locations.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"

#include <QPointer>

void leaveOnSignOut(QObject &viewModel, AuthNotifier &auth, Router &router) {
    QObject::connect(
        &auth, &AuthNotifier::stateChanged, &viewModel,
        [router = QPointer(&router)](const AuthState &previous, const AuthState &next) {
            if (previous.status != AuthStatus::authenticated ||
                next.status == AuthStatus::authenticated || !router)
                return;
            // Every signed-in view below the top one hears the same change; the first move
            // already replaced the stack.
            if (router->currentLocation() == location::login)
                return;
            router->go(location::login);
        });
}

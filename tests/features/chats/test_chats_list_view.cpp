/*
 * Runs the whole program in a window against a scripted HTTP server and checks the chats list as a
 * user meets it: what is drawn, what each control is called, and where keys and clicks lead. Each
 * test scripts the answers for /chats first, builds SignedInApp on that server, calls start(), and
 * then waits for rows or a body before it touches anything. Items are looked up by name and read
 * through their properties, while the requests the server received show what was really sent.
 * Focus carries over from one key press to the next, so the order of the key presses within a test
 * matters.
 */
#include "support/app_fixture.h"
#include "support/scripted_http_server.h"

#include <QUrlQuery>
#include <algorithm>

namespace {

// One chat of each kind, in the order the rows must keep. Bob's direct chat also says "owner", yet
// its row must show no star, and the channel has no role at all. The last preview is long enough
// to be cut in any window. The pieces join into one JSON array.
const QByteArray threeChats =
    R"([{"id":"g","type":"group","title":"book club","my_role":"owner","last_message":"see you"},)"
    R"({"id":"d","type":"direct","participant_name":"Bob","my_role":"owner"},)"
    R"({"id":"c","type":"channel","title":"News","last_message":"A very long preview line that )"
    R"(goes on and on well beyond the width of any window this list could be shown in"}])";

// The whole program, signed in, its list answered by `server`.
struct SignedInApp : AppFixture {
    // Only the server's address is taken, so the tests declare the server before the app and it is
    // destroyed after it. The tokens have to be in the store before start() is called for the
    // program to come up signed in.
    explicit SignedInApp(const ScriptedHttpServer &server) : AppFixture(server.url()) {
        store->setEntry(QStringLiteral("access_token"), QStringLiteral("access-1"));
        store->setEntry(QStringLiteral("refresh_token"), QStringLiteral("refresh-1"));
    }

    // The popup around a sheet or dialog item, once it is open; null if it does not open.
    QObject *openedPopup(const char *name) const {
        // Kept outside the lambda because the lambda runs once per poll and the last value found
        // is still needed after the wait.
        QObject *popup = nullptr;
        const bool opened = QTest::qWaitFor([&] {
            // Looked up again on every poll, so a popup whose content appears only after a while
            // is still found.
            auto *item = findInWindow(name);
            // A popup is not an item, so following parentItem() alone never meets it. The climb
            // stops at the item whose QObject parent is the popup, or at null when the top of the
            // window is reached.
            while (item && !item->parent()->inherits("QQuickPopup"))
                item = item->parentItem();
            popup = item ? item->parent() : nullptr;
            // "opened" becomes true only when the enter transition has ended, so keys, clicks and
            // grabs that follow meet a popup at rest.
            return popup && popup->property("opened").toBool();
        });
        // After a timeout the popup may have been found without being fully open, so the result of
        // the wait decides, not the pointer.
        return opened ? popup : nullptr;
    }
    // Visibility here includes that of the parents: an item inside a hidden body counts as not
    // shown. A null item gives false, which lets the waits call this before the item exists.
    bool shown(QQuickItem *item) const { return item && item->isVisible(); }

    // The rows of the list from top to bottom.
    QList<QQuickItem *> rows() const {
        // Without a list the result is empty rather than an error, so a wait can poll this from
        // the start. A list view builds rows only around the visible part, so a long list gives
        // fewer rows than it has chats.
        QList<QQuickItem *> rows;
        auto *list = find("chatList");
        if (!list)
            return rows;
        const auto children = list->property("contentItem").value<QQuickItem *>()->childItems();
        for (auto *child : children) {
            // The content item can hold other children, such as a highlight. Reading an undeclared
            // property gives an invalid value, so only items that have a chatId pass.
            if (child->property("chatId").isValid())
                rows.append(child);
        }
        // Child items come in no order of position, so they are sorted by their place on the
        // screen.
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return rows;
    }

    // Each name is read after its key press: the control focused at the start is missing unless
    // Tab comes round to it. The focus stays where the last press left it.
    QStringList tabStops(int count) const {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            names.append(focusedName());
        }
        return names;
    }
};

// The placeholder makes a comparison fail with a readable text instead of crashing on a missing
// item.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

class ChatsListViewTest : public QObject {
    Q_OBJECT

private slots:
    // The add button floats over the list: scrolled to the end, the last row clears it.
    void theLastRowScrollsClearOfTheAddButton() {
        QStringList chats;
        // The ids run from c0 to c29, which makes c29 the row to expect at the bottom.
        for (int i = 0; i < 30; ++i)
            chats.append(
                QString(R"({"id":"c%1","type":"direct","participant_name":"P%1"})").arg(i));
        ScriptedHttpServer server;
        server.script("GET", "/chats", {{.body = ("[" + chats.join(",") + "]").toUtf8()}});
        SignedInApp app(server);
        QVERIFY(app.start());
        QTRY_VERIFY(!app.rows().isEmpty());
        auto *list = app.find("chatList");
        // A negative vertical velocity moves the content up, toward the last row.
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -100000));
        // Both conditions are needed: while the list still moves, positions change between two
        // reads, and a list at rest may have stopped before its end.
        QTRY_VERIFY(!list->property("moving").toBool() &&
                    app.rows().last()->property("chatId") == QVariant("c29"));

        auto *last = app.rows().last();
        auto *add = app.find("addButton");
        // The row and the button have different parents, so their edges are compared in scene
        // coordinates. The bottom edge is the scene y of the row's point (0, height).
        const qreal lastBottom = last->mapToScene(QPointF(0, last->height())).y();
        QVERIFY2(lastBottom <= add->mapToScene(QPointF()).y(),
                 qPrintable(QString("the last row ends at %1, under the button").arg(lastBottom)));
        // The row must also end inside the list's own area, not be cut off by its lower edge.
        QVERIFY(lastBottom <= list->mapToScene(QPointF(0, list->height())).y());
    }

    // The software scene graph draws no shadow effects: a control that paints its background
    // through one shows nothing there. The add button and the sheet it opens must be painted.
    void theAddButtonAndItsSheetArePainted() {
        ScriptedHttpServer server;
        server.script("GET", "/chats", {{.body = threeChats}});
        SignedInApp app(server);
        QVERIFY(app.start());
        QTRY_COMPARE(app.rows().size(), 3);

        // The colour drawn at a point of a background clear of the content, against its own.
        const auto misdrawn = [&](QQuickItem *background, QPointF inside) {
            // The scene point is used directly as a pixel position in the grabbed image, which
            // holds at a device pixel ratio of 1.
            const QColor shown =
                app.window->grabWindow().pixelColor(background->mapToScene(inside).toPoint());
            const QColor wanted = background->property("color").value<QColor>();
            // rgb() ignores transparency, so only the three colour channels are compared. An empty
            // string means a match, any other text is the failure message.
            return shown.rgb() == wanted.rgb()
                       ? QString()
                       : QString("shows %1 instead of %2").arg(shown.name(), wanted.name());
        };
        auto *add = app.find("addButton");
        auto *circle = add->property("background").value<QQuickItem *>();
        // Six pixels in from the left edge at half height lies inside the circle but away from the
        // sign in its middle. For a height of 56 that is the point (6, 28).
        const QString button = misdrawn(circle, QPointF(6, circle->height() / 2));
        QVERIFY2(button.isEmpty(), qPrintable(button));

        app.click(add);
        auto *sheet = app.openedPopup("directChoice");
        QVERIFY(sheet);
        const QString below = misdrawn(sheet->property("background").value<QQuickItem *>(), {4, 4});
        QVERIFY2(below.isEmpty(), qPrintable(below));
    }

    void rowsShowKindOwnerAndPreview() {
        ScriptedHttpServer server;
        server.script("GET", "/chats", {{.body = threeChats}});
        SignedInApp app(server);
        QVERIFY(app.start());
        QTRY_COMPARE(app.rows().size(), 3);
        const auto rows = app.rows();

        struct Expected {
            // The letter is the title's first one in upper case. An empty kindIcon means that the
            // icon is hidden.
            const char *title, *letter, *kindIcon;
            bool star;
            // Null leaves the name unchecked for that row.
            const char *accessibleName;
        };
        // The accessible name joins title and preview with a comma, as in "book club, see you",
        // and is the title alone when there is no preview.
        const Expected expected[] = {
            {"book club", "B", "groups", true, "book club, see you"},
            {"Bob", "B", "", false, "Bob"},
            {"News", "N", "campaign", false, nullptr},
        };
        for (int i = 0; i < 3; ++i) {
            auto *row = rows[i];
            QCOMPARE(text(AppFixture::findIn(row, "titleLine")), QString(expected[i].title));
            QCOMPARE(text(AppFixture::findIn(row, "avatarLetter")), QString(expected[i].letter));
            auto *kindIcon = AppFixture::findIn(row, "kindIcon");
            // The first character decides: "" starts with the terminating zero and expects a
            // hidden icon, "groups" starts with a letter and expects a visible one.
            QCOMPARE(kindIcon->isVisible(), *expected[i].kindIcon != 0);
            QCOMPARE(kindIcon->property("name").toString(), QString(expected[i].kindIcon));
            QCOMPARE(AppFixture::findIn(row, "ownerStar")->isVisible(), expected[i].star);
            if (expected[i].accessibleName)
                QCOMPARE(AppFixture::accessibleName(row), QString(expected[i].accessibleName));
        }
        // A long preview stays on one line.
        auto *preview = AppFixture::findIn(rows[2], "previewLine");
        // Both checks are needed, since a text wrapped over several lines and then cut would also
        // count as truncated.
        QVERIFY(preview->property("truncated").toBool());
        QCOMPARE(preview->property("lineCount").toInt(), 1);
    }

    // The refresh keys work in every state: the error body has no control of its own.
    void theRefreshKeysLeaveEveryBody() {
        ScriptedHttpServer server;
        // Three answers for three requests in turn: the first load, F5 and Ctrl+R.
        server.script("GET", "/chats",
                      {{.status = 500, .body = "{}"}, {.body = "[]"}, {.body = threeChats}});
        SignedInApp app(server);
        QVERIFY(app.start());
        QTRY_VERIFY(app.shown(app.find("errorBody")));
        auto *error = app.find("errorBody");
        QCOMPARE(text(AppFixture::findIn(error, "mainLine")), QString("Could not load chats"));
        QVERIFY(!AppFixture::findIn(error, "secondLine")->isVisible());
        QVERIFY(app.shown(app.find("addButton")));

        // The key goes to the window, not to an item, so it must work whichever control has the
        // focus.
        QTest::keyClick(app.window, Qt::Key_F5);
        QTRY_VERIFY(app.shown(app.find("emptyBody")));
        auto *empty = app.find("emptyBody");
        QCOMPARE(text(AppFixture::findIn(empty, "mainLine")), QString("No chats yet"));
        QCOMPARE(text(AppFixture::findIn(empty, "secondLine")),
                 QString("Start a new conversation with the + button"));
        QVERIFY(app.shown(app.find("addButton")));

        QTest::keyClick(app.window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(app.shown(app.find("chatList")));
        // A body that is not current may still exist as a hidden item, so visibility is checked
        // rather than absence.
        QVERIFY(!app.shown(app.find("emptyBody")) && !app.shown(app.find("errorBody")));
        QTRY_COMPARE(app.rows().size(), 3);
        // One load and two key presses: no key may send its request twice.
        QCOMPARE(server.calls("GET", "/chats"), 3);
    }

    void everyControlIsNamedAndReachedByTab() {
        ScriptedHttpServer server;
        server.script("GET", "/chats", {{.body = threeChats}});
        SignedInApp app(server);
        QVERIFY(app.start());
        QTRY_COMPARE(app.rows().size(), 3);
        QCOMPARE(app.unnamedControls(), QStringList());
        // The window is wide: the splitter beside the list is a stop too.
        const auto stops = app.tabStops(4);
        // Four presses must give four different names, so the rows of the list share a single
        // stop. The order of the stops is left open.
        QVERIFY2(stops.contains("Profile"), qPrintable(stops.join(" | ")));
        QVERIFY2(stops.contains("New conversation"), qPrintable(stops.join(" | ")));
        QVERIFY2(stops.contains("book club, see you"), qPrintable(stops.join(" | ")));
        QVERIFY2(stops.contains("Conversations list width"), qPrintable(stops.join(" | ")));

        // Down to the second row, and Enter opens it.
        for (int tab = 0; tab < 4 && app.focusedName() != "book club, see you"; ++tab)
            QTest::keyClick(app.window, Qt::Key_Tab);
        // The loop above ends on the first row or after four presses, whichever comes first.
        // Within the list the arrow keys move between rows, not Tab.
        QTest::keyClick(app.window, Qt::Key_Down);
        QCOMPARE(app.focusedName(), QString("Bob"));
        QTest::keyClick(app.window, Qt::Key_Return);
        QTRY_COMPARE(app.router().currentLocation(), QString("/chat/d"));
    }

    // The sheet and the "New chat" dialog by keyboard alone; Escape closes either without
    // sending anything.
    void aPrivateChatIsStartedByKeyboard() {
        ScriptedHttpServer server;
        server.script("GET", "/chats", {{.body = "[]"}});
        server.script("GET", "/api/v1/users/search", {{.status = 404, .body = "{}"}});
        SignedInApp app(server);
        QVERIFY(app.start());
        QTRY_VERIFY(app.shown(app.find("emptyBody")));
        // With no rows to focus, the add button has the focus from the start, so Return works
        // without any Tab before it.
        QCOMPARE(app.focusedName(), QString("New conversation"));

        QTest::keyClick(app.window, Qt::Key_Return);
        auto *sheet = app.openedPopup("directChoice");
        QVERIFY(sheet);
        QCOMPARE(app.focusedName(), QString("New private chat"));
        QTest::keyClick(app.window, Qt::Key_Down);
        QCOMPARE(app.focusedName(), QString("New group, Everyone can post"));
        QTest::keyClick(app.window, Qt::Key_Down);
        QCOMPARE(app.focusedName(), QString("New channel, Only the owner posts, others read"));
        QTest::keyClick(app.window, Qt::Key_Escape);
        QTRY_COMPARE(sheet->property("visible").toBool(), false);
        // The focus has to come back to the button, because the next Return relies on it to open
        // the sheet again.
        QTRY_COMPARE(app.focusedName(), QString("New conversation"));

        QTest::keyClick(app.window, Qt::Key_Return);
        QVERIFY(app.openedPopup("directChoice"));
        // The first choice has the focus when the sheet opens, so Return alone picks the private
        // chat.
        QTest::keyClick(app.window, Qt::Key_Return);
        auto *dialog = app.openedPopup("queryField");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QString("New chat"));
        QCOMPARE(app.focusedName(), QString("Username or number"));
        QTest::keyClick(app.window, Qt::Key_Escape);
        QTRY_COMPARE(dialog->property("visible").toBool(), false);
        QCOMPARE(server.calls("GET", "/api/v1/users/search"), 0);

        // This works only if closing the dialog also gave the focus back to the add button.
        QTest::keyClick(app.window, Qt::Key_Return);
        QVERIFY(app.openedPopup("directChoice"));
        QTest::keyClick(app.window, Qt::Key_Return);
        QVERIFY(app.openedPopup("queryField"));
        QCOMPARE(app.focusedName(), QString("Username or number"));
        // The leading blank is typed on purpose: the query sent must be "@bob" without it.
        app.type(" @bob");
        QTest::keyClick(app.window, Qt::Key_Return);
        QTRY_COMPARE(server.calls("GET", "/api/v1/users/search"), 1);
        // The query is compared decoded, so it does not matter whether "@" travelled
        // percent-encoded.
        QCOMPARE(QUrlQuery(QString::fromUtf8(server.received().last().query))
                     .queryItemValue("q", QUrl::FullyDecoded),
                 QString("@bob"));
        QTRY_COMPARE(app.notice(), QString("No user found by this username or number"));
    }

    void theGroupAndChannelDialogs() {
        ScriptedHttpServer server;
        server.script("GET", "/chats", {{.body = "[]"}});
        SignedInApp app(server);
        QVERIFY(app.start());
        QTRY_VERIFY(app.shown(app.find("emptyBody")));

        struct Expected {
            const char *choice, *title, *label, *hint, *help;
        };
        const Expected kinds[] = {
            {"groupChoice", "New group", "Group title", "e.g. Weekend Plans (optional)",
             "Enter members to invite right away (optional)."},
            {"channelChoice", "New channel", "Channel title", "e.g. Morning News",
             "Members read the channel; only you can post."},
        };
        // Both kinds bring up a dialog with the same item names. The first run leaves 40 letters
        // in the title when it is cancelled, so the second one proves that a new run starts empty.
        for (const auto &kind : kinds) {
            app.click(app.find("addButton"));
            // The choice lies inside the sheet, so its name finds the sheet. The click has to wait
            // until the sheet is fully open.
            QVERIFY(app.openedPopup(kind.choice));
            app.click(app.findInWindow(kind.choice));
            auto *dialog = app.openedPopup("titleField");
            QVERIFY(dialog);
            QCOMPARE(dialog->property("title").toString(), QString(kind.title));
            auto *titleField = app.findInWindow("titleField");
            QCOMPARE(titleField->property("label").toString(), QString(kind.label));
            QCOMPARE(titleField->property("hint").toString(), QString(kind.hint));
            QCOMPARE(text(app.findInWindow("groupHelp")), QString(kind.help));
            QCOMPARE(app.focusedName(), QString(kind.label));
            // Every run starts empty, and the title stops at 40 characters.
            QCOMPARE(titleField->property("text").toString(), QString());
            // 45 letters are typed and 40 must remain: the extra ones are dropped while typing.
            app.type(QString(45, QLatin1Char('t')));
            QCOMPARE(titleField->property("text").toString(), QString(40, QLatin1Char('t')));
            QTest::keyClick(app.window, Qt::Key_Tab);
            QCOMPARE(app.focusedName(), QString("Members"));
            QTest::keyClick(app.window, Qt::Key_Escape);
            QTRY_COMPARE(dialog->property("visible").toBool(), false);
        }
        // The only request is the first load of the list: two cancelled dialogs sent nothing.
        QCOMPARE(server.received().size(), 1);
    }
};

// The class is declared in this .cpp file, so the moc output for it has to be included below for
// the test to link.
QTEST_MAIN(ChatsListViewTest)
#include "test_chats_list_view.moc"

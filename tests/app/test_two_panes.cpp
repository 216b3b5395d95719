/*
 * Runs the whole application against a test server and checks how the chat list and the open
 * conversation share the window at a narrow and a wide width. PanesApp creates the accounts and
 * chats, writes the session into the app's store and brings the app up in start(), which has to
 * succeed before its item lookups are of use. The tests then click, press keys and resize, and
 * read the result from the router's locations, the items' parents and the view models. Lookups
 * search the live item tree again on every call, so tests hold QPointers to notice an item or
 * model being replaced.
 */
#include "features/chat/chat_controller.h"
#include "features/chat/chat_view_model.h"
#include "support/app_fixture.h"
#include "test_server.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>

using olvista::test::TestServer;

namespace {
// For waits that depend on answers from the server, which may take longer than the default limit
// of the QTRY macros.
constexpr int kWaitMs = 15000;
// The two widths lie on either side of the layout's threshold. The 800 used in
// theKeysResizeTheList still shows two panes.
constexpr int narrow = 600;
constexpr int wide = 1200;

// The whole program signed in as ann on the reference server, with direct chats with bob, carl
// and dan in her list.
struct PanesApp {
    // Fills chats in the order bob, carl, dan, so chats[1], the one given 20 messages, is the chat
    // with carl. The session entries must be in the store before start() runs the app, or it would
    // not come up signed in.
    PanesApp() : app(QUrl(server.origin())) {
        const auto ann = server.signIn(QStringLiteral("ann@example.org"), QStringLiteral("ann"));
        for (const auto *name : {"bob", "carl", "dan"})
            chats.append(createChatWith(ann, QString::fromLatin1(name)));
        access = ann.access;
        // Enough history in the second chat to scroll.
        for (int i = 0; i < 20; ++i)
            server.post(QStringLiteral("/chats/%1/messages").arg(chats[1]),
                        olvista::test::Json{{"content", "message " + std::to_string(i)}},
                        ann.access);
        app.store->setEntry(QStringLiteral("access_token"), ann.access);
        app.store->setEntry(QStringLiteral("refresh_token"), ann.refresh);
        app.store->setEntry(QStringLiteral("user_id"), ann.userId);
    }

    // Signs the other user in first, because the chat is created from that user's id. Only the
    // access token of the owner is read, so a Session holding nothing else is enough.
    QString createChatWith(const olvista::test::Session &owner, const QString &name) {
        const auto other = server.signIn(name + QStringLiteral("@example.org"), name);
        const auto created = server.post(
            QStringLiteral("/chats"),
            olvista::test::Json{{"type", "direct"}, {"member_ids", {other.userId.toStdString()}}},
            owner.access);
        return olvista::test::text(created.json["id"]);
    }

    // Started at this width with the whole list shown.
    bool start(int width) {
        // An empty id among the chats compares equal to QString(), so a chat that was not created
        // stops the test here, before the app starts.
        if (!server.started() || chats.contains(QString()) || !app.start())
            return false;
        // The width is set before the rows are awaited, so the list is already in the layout under
        // test when the caller goes on.
        return resize(width) &&
               QTest::qWaitFor([this] { return rowsShown() == chats.size(); }, kWaitMs);
    }

    // Returns once the window reports the width. The items inside may be laid out later, which is
    // why callers follow up with QTRY checks.
    bool resize(int width) const {
        app.window->resize(width, 700);
        return QTest::qWaitFor([&] { return app.window->width() == width; });
    }

    QQuickItem *find(const char *name) const { return app.findInWindow(name); }
    QQuickItem *list() const { return find("chatList"); }
    // Climbs from the list to the nearest ancestor that has a location property, which is what
    // marks a routed view. Gives null when there is no list.
    QQuickItem *listPage() const {
        auto *item = list();
        while (item && !item->property("location").isValid())
            item = item->parentItem();
        return item;
    }
    // Collected anew on each call, since a reload may replace the row items. Children of the
    // content item without a chatId, such as a highlight, are not rows and are left out.
    QList<QQuickItem *> rows() const {
        QList<QQuickItem *> rows;
        if (auto *shown = list()) {
            for (auto *child : shown->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (child->property("chatId").isValid())
                    rows.append(child);
            }
        }
        return rows;
    }
    int rowsShown() const { return int(rows().size()); }
    // The chat ids from the top of the list down.
    QStringList shownOrder() const {
        // The order of child items says nothing about their place on the screen, so the rows are
        // sorted by y.
        auto items = rows();
        std::sort(items.begin(), items.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QStringList ids;
        for (auto *item : items)
            ids.append(item->property("chatId").toString());
        return ids;
    }
    QQuickItem *row(const QString &chatId) const {
        for (auto *item : rows()) {
            if (item->property("chatId").toString() == chatId)
                return item;
        }
        return nullptr;
    }
    QStringList selectedRows() const {
        QStringList selected;
        for (auto *item : rows()) {
            if (item->property("selected").toBool())
                selected.append(item->property("chatId").toString());
        }
        return selected;
    }

    // The conversation on top and its message field, once it is there.
    ChatViewModel *openChat() const {
        // The cast gives null when the current view model belongs to another kind of view, so this
        // also tells whether a conversation is on top.
        return qobject_cast<ChatViewModel *>(app.router().currentViewModel());
    }
    QQuickItem *field() const {
        auto *view = app.view();
        // Searches inside the current view alone, so the field of a conversation that is still
        // being removed is not picked up.
        return view ? AppFixture::findIn(view, QStringLiteral("messageField")) : nullptr;
    }
    QString paneOf(QQuickItem *view) const {
        // A view is reparented into the pane that shows it, so the parent's object name tells the
        // layout: wholePane when narrow, listPane or detailPane when wide.
        return view && view->parentItem() ? view->parentItem()->objectName() : QString();
    }
    // True for the list itself and for anything nested in it, since the focus usually sits on an
    // inner item. A null item, as when nothing has the focus, gives false.
    bool inList(QQuickItem *item) const {
        for (; item; item = item->parentItem()) {
            if (item == list())
                return true;
        }
        return false;
    }
    bool placeholderShown() const {
        auto *placeholder = find("placeholder");
        return placeholder && placeholder->isVisible();
    }

    // Must stay declared before app: the app is constructed with the server's origin, and being
    // destroyed in reverse order it is gone before the server stops.
    TestServer server;
    QStringList chats;
    QString access;
    AppFixture app;
};
} // namespace

// Every test builds its own PanesApp, with its own server and store, so no chat, width or session
// carries over from one test to the next.
class TwoPanesTest : public QObject {
    Q_OBJECT

private slots:
    // The same views move between the layouts: the typed text, the focus and the stack stay.
    void crossingTheThresholdMovesTheViews_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("narrow to wide") << narrow << wide;
        QTest::newRow("wide to narrow") << wide << narrow;
    }
    void crossingTheThresholdMovesTheViews() {
        QFETCH(int, from);
        QFETCH(int, to);

        PanesApp panes;
        QVERIFY(panes.start(from));
        // With no conversation open the wide layout fills its right side with the placeholder. The
        // narrow one shows the list alone.
        QCOMPARE(panes.placeholderShown(), from == wide);
        panes.app.click(panes.row(panes.chats[1]));
        QTRY_VERIFY(panes.field() && panes.field()->isVisible());
        // A QPointer turns null when its item is destroyed, so a view that was torn down and
        // rebuilt fails the comparisons below, even if the new one got the same address.
        QPointer<QQuickItem> chatView = panes.app.view();
        QPointer<QQuickItem> listView = panes.listPage();
        QPointer<QQuickItem> field = panes.field();
        QTRY_VERIFY(field->hasActiveFocus());
        panes.app.type("half typed");
        const auto stack = panes.app.router().locations();
        QPointer<QQuickItem> messages = panes.app.find("messageList");
        QTRY_COMPARE_WITH_TIMEOUT(messages->property("count").toInt(), 20, kWaitMs);
        // Zero is the resting place before any scrolling, and the value grows as the view goes
        // back to older messages.
        const auto offset = [&] { return messages->property("offset").toReal(); };
        QTRY_COMPARE(offset(), 0.0);

        // Crosses the threshold and then returns, so each data row covers both directions,
        // starting from a different layout.
        for (const int width : {to, from}) {
            QVERIFY(panes.resize(width));
            const bool split = width == wide;
            QTRY_COMPARE(panes.paneOf(chatView), QString(split ? "detailPane" : "wholePane"));
            QCOMPARE(panes.app.router().locations(), stack);
            QCOMPARE(panes.app.view(), chatView.data());
            QCOMPARE(panes.listPage(), listView.data());
            QCOMPARE(panes.field(), field.data());
            QCOMPARE(field->property("text").toString(), QString("half typed"));
            QVERIFY(field->hasActiveFocus());
            QVERIFY(chatView->isVisible());
            // In the narrow layout the list page still exists under the conversation but is
            // hidden. Both share wholePane, so the parent alone would not show which one is seen.
            QCOMPARE(listView->isVisible(), split);
            QCOMPARE(panes.paneOf(listView), QString(split ? "listPane" : "wholePane"));
            QVERIFY(!panes.placeholderShown());
            // One pixel between the panes belongs to neither. With the list at 320, a window of
            // 1200 leaves 1200 - 320 - 1 = 879 for the conversation.
            QCOMPARE(chatView->width(), split ? width - listView->width() - 1 : width);
            QCOMPARE(panes.app.find("messageList"), messages.data());
            QTRY_COMPARE(offset(), 0.0);
        }

        // Reading older messages: the place in the history stays too.
        QTest::keyClick(panes.app.window, Qt::Key_PageUp);
        QTRY_VERIFY(offset() > 100);
        // The rows brought into sight settle the list's estimate of its length first: the place
        // is read once it has held for a while.
        qreal last = -1;
        QElapsedTimer held;
        const auto settled = [&] {
            if (std::exchange(last, offset()) != last)
                held.restart();
            return held.elapsed() >= 300;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
        const qreal reading = offset();
        for (const int width : {to, from}) {
            QVERIFY(panes.resize(width));
            // resize() waits for the window's width only. The pause gives late layout work a
            // chance to move the offset, which a check made at once would miss.
            QTest::qWait(100);
            QCOMPARE(offset(), reading);
        }
    }

    // Clicking rows of the wide window replaces the open conversation; the replaced one's view
    // model and controller are released. The selection follows, and the open row clicked again
    // keeps its conversation.
    void anotherRowReplacesTheOpenConversation() {
        PanesApp panes;
        QVERIFY(panes.start(wide));
        panes.app.click(panes.row(panes.chats[0]));
        QTRY_VERIFY(panes.openChat());
        QPointer<ChatViewModel> first = panes.openChat();
        // Watched apart from the view model, as a controller kept alive by something else would go
        // unnoticed otherwise.
        QPointer<ChatController> firstController = &first->controller();
        QTRY_COMPARE(panes.selectedRows(), QStringList{panes.chats[0]});

        panes.app.click(panes.row(panes.chats[2]));
        QTRY_VERIFY(first.isNull());
        QTRY_VERIFY(firstController.isNull());
        // Still two locations: the second conversation took the place of the first instead of
        // being pushed on top of it.
        QCOMPARE(panes.app.router().locations(),
                 QStringList({"/chats", "/chat/" + panes.chats[2]}));
        QCOMPARE(panes.openChat()->chatId(), panes.chats[2]);
        QTRY_COMPARE(panes.selectedRows(), QStringList{panes.chats[2]});

        QPointer<ChatViewModel> second = panes.openChat();
        panes.app.click(panes.row(panes.chats[2]));
        // Nothing should happen, so there is no condition to wait for. The pause lets a mistaken
        // replacement show itself, and second would then be null or differ from the open model.
        QTest::qWait(50);
        QCOMPARE(panes.openChat(), second.data());
    }

    // The row stays selected while the list reloads around it (a new chat comes first).
    void theSelectionSurvivesAReload() {
        PanesApp panes;
        QVERIFY(panes.start(wide));
        panes.app.click(panes.row(panes.chats[1]));
        QTRY_COMPARE(panes.selectedRows(), QStringList{panes.chats[1]});
        // Only the access token is kept from the constructor, and it is all that createChatWith()
        // reads from the owner.
        const olvista::test::Session ann{.access = panes.access};
        const auto added = panes.createChatWith(ann, QStringLiteral("eve"));

        QTest::keyClick(panes.app.window, Qt::Key_F5);
        // Three chats from the constructor plus the one with eve.
        QTRY_COMPARE_WITH_TIMEOUT(panes.rowsShown(), 4, kWaitMs);
        QVERIFY(panes.row(added));
        QCOMPARE(panes.selectedRows(), QStringList{panes.chats[1]});
        // The row is looked up again after the reload, since an item found earlier may no longer
        // exist.
        QVERIFY(AppFixture::findIn(panes.row(panes.chats[1]), "selectionMark")->isVisible());
    }

    // Going back drops the conversation from the stack and releases its view model, while the list
    // page stays visible beside it. The selection has to empty too, as it follows the open
    // conversation.
    void backInTheWideLayoutShowsThePlaceholder() {
        PanesApp panes;
        QVERIFY(panes.start(wide));
        QVERIFY(panes.placeholderShown());
        QCOMPARE(AppFixture::findIn(panes.find("placeholder"), "mainLine")->property("text"),
                 QVariant("Select a conversation"));
        panes.app.click(panes.row(panes.chats[0]));
        QTRY_VERIFY(panes.field());
        QVERIFY(!panes.placeholderShown());
        QPointer<ChatViewModel> closed = panes.openChat();

        panes.app.click(panes.app.find("back"));
        QTRY_COMPARE(panes.app.router().locations(), QStringList{"/chats"});
        QTRY_VERIFY(closed.isNull());
        QVERIFY(panes.placeholderShown());
        QVERIFY(panes.listPage()->isVisible());
        QCOMPARE(panes.selectedRows(), QStringList());
    }

    // The keys of the wide window: next and previous conversation, Escape and Ctrl+K back to the
    // list. A recording keeps Escape for itself (its own test covers that).
    void keysMoveBetweenConversationsAndToTheList() {
        PanesApp panes;
        QVERIFY(panes.start(wide));
        auto *window = panes.app.window;
        // The keys follow the order on the screen, which need not be the order of creation in
        // chats.
        const auto order = panes.shownOrder();
        // Cuts off the six characters of "/chat/", leaving the id. On the bare list the location
        // "/chats" has exactly six, so this gives an empty string and never matches a chat.
        const auto open = [&] { return panes.app.router().currentLocation().mid(6); };

        // With no conversation open, the key for the next one starts at the top row.
        QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(open(), order[0]);
        QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
        QTRY_COMPARE(open(), order[1]);
        QTRY_VERIFY(panes.field() && panes.field()->hasActiveFocus());
        // Qt reports Tab pressed with Shift as Key_Backtab, so the key and the modifier both have
        // to be given.
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(open(), order[0]);
        // The top row is the end of the line: the key does not wrap round to the last
        // conversation. The depth of 2 shows that the moves so far replaced the conversation and
        // did not pile up.
        QTest::keyClick(window, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(open(), order[0]);
        QCOMPARE(panes.app.router().depth(), 2);

        // Escape hands the keyboard to the list, on the open conversation's row.
        QTRY_VERIFY(panes.field() && panes.field()->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(panes.inList(window->activeFocusItem()));
        // The open conversation is order[0], so the list's current row is 0, and two presses of
        // Down followed by Return open order[2].
        QCOMPARE(panes.list()->property("currentIndex").toInt(), 0);
        QCOMPARE(panes.app.router().depth(), 2);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(open(), order[2]);
        QCOMPARE(panes.app.router().depth(), 2);

        // The focus has to leave the list before each shortcut, or the check after it would pass
        // without the key doing anything.
        panes.app.click(panes.field());
        QTRY_VERIFY(panes.field()->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(panes.inList(window->activeFocusItem()));
        panes.app.click(panes.field());
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(panes.inList(window->activeFocusItem()));
    }

    // A narrow window: the conversation keys still move between conversations in place; the
    // list keys wait until the list is shown, and Escape leaves the conversation open.
    void keysInTheNarrowLayout() {
        PanesApp panes;
        QVERIFY(panes.start(narrow));
        auto *window = panes.app.window;
        const auto order = panes.shownOrder();
        // Pressed while the list is showing, this opens the top conversation. The next key then
        // replaces it, so the stack holds two locations both times.
        QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
        QTRY_COMPARE(panes.app.router().locations(), QStringList({"/chats", "/chat/" + order[0]}));
        QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(panes.app.router().locations(), QStringList({"/chats", "/chat/" + order[1]}));
        QTRY_VERIFY(panes.field() && panes.field()->hasActiveFocus());
        for (const auto key : {Qt::Key_K, Qt::Key_F})
            QTest::keyClick(window, key, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Escape);
        // None of the three keys may change anything here, so a short pause takes the place of a
        // condition to wait for.
        QTest::qWait(50);
        QVERIFY(panes.field()->hasActiveFocus());
        QVERIFY(!panes.listPage()->isVisible());
        QCOMPARE(panes.app.router().depth(), 2);
    }

    void theSplitterSetsTheListWidth() {
        PanesApp panes;
        QVERIFY(panes.start(wide));
        auto *splitter = panes.find("paneSplitter");
        auto *listPane = panes.find("listPane");
        // The press lands on the splitter's left edge, 300 pixels down. The list pane starts at
        // the window's left edge, so this x is also the list's current width.
        const QPoint grip = splitter->mapToScene(QPointF(0, 300)).toPoint();
        QTest::mousePress(panes.app.window, Qt::LeftButton, {}, grip);
        QTest::mouseMove(panes.app.window, grip + QPoint(40, 0));
        QTest::mouseMove(panes.app.window, grip + QPoint(80, 0));
        QTest::mouseRelease(panes.app.window, Qt::LeftButton, {}, grip + QPoint(80, 0));
        // The width follows the pointer's whole way from the press, not just the last move:
        // starting from 320 it ends at 320 + 80 = 400.
        QTRY_COMPARE(listPane->width(), qreal(grip.x() + 80));
        QCOMPARE(panes.app.app.panes()->listWidth(), listPane->width());
        QCOMPARE(panes.listPage()->width(), listPane->width());
    }

    // From the keyboard the splitter moves in steps within the layout's bounds, and the width
    // chosen is kept like a dragged one.
    void theKeysResizeTheList() {
        PanesApp panes;
        QVERIFY(panes.start(wide));
        auto *window = panes.app.window;
        auto *splitter = panes.find("paneSplitter");
        auto *listPane = panes.find("listPane");
        // Qt owns the returned interface, so it is not deleted here. It is null when the item
        // offers nothing to assistive tools.
        auto *accessible = QAccessible::queryAccessibleInterface(splitter);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Splitter);
        QCOMPARE(accessible->text(QAccessible::Name), QString("Conversations list width"));
        QVERIFY(accessible->state().focusable);

        splitter->forceActiveFocus();
        QVERIFY(AppFixture::findIn(splitter, "splitterFocus")->isVisible());
        // Each press goes on from the width the one before it left. The list starts at 320 and
        // moves by 16, Home and End jump to the bounds 240 and 480, and a further step outwards at
        // a bound changes nothing.
        const struct {
            Qt::Key key;
            qreal width;
        } presses[] = {{Qt::Key_Right, 336}, {Qt::Key_Left, 320}, {Qt::Key_Left, 304},
                       {Qt::Key_Home, 240},  {Qt::Key_Left, 240}, {Qt::Key_End, 480},
                       {Qt::Key_Right, 480}, {Qt::Key_Left, 464}};
        for (const auto &press : presses) {
            QTest::keyClick(window, press.key);
            QTRY_COMPARE(listPane->width(), press.width);
            QCOMPARE(panes.app.app.panes()->listWidth(), press.width);
            // The splitter sits right at the end of the list, so its x equals the list's width.
            QCOMPARE(splitter->x(), press.width);
        }
        // A narrower window squeezes the list and gives the chosen width back when widened; the
        // keys stay within the room it leaves.
        QVERIFY(panes.resize(800));
        // At 800 the list may take 440 at most, which leaves 360 for the rest. The chosen 464 is
        // only held back, not overwritten, so it returns once the window is wide again.
        QTRY_COMPARE(listPane->width(), 440.0);
        QVERIFY(panes.resize(wide));
        QTRY_COMPARE(listPane->width(), 464.0);
        QVERIFY(panes.resize(800));
        // End now stops at the 440 that fits, and Left steps from there to 424. Counting from the
        // full bound of 480 would give 464. A key press makes a new choice, so 424 stays after
        // widening.
        QTest::keyClick(window, Qt::Key_End);
        QTest::keyClick(window, Qt::Key_Left);
        QTRY_COMPARE(listPane->width(), 424.0);
        QVERIFY(panes.resize(wide));
        QTRY_COMPARE(listPane->width(), 424.0);
    }

    // The splitter sits in the Tab order between the list and the open conversation, and the
    // keys of the list and of the conversations work while it has the keyboard.
    void theSplitterIsReachedByTab() {
        PanesApp panes;
        QVERIFY(panes.start(wide));
        auto *window = panes.app.window;
        auto *splitter = panes.find("paneSplitter");
        const auto order = panes.shownOrder();
        panes.app.click(panes.row(order[0]));
        QTRY_VERIFY(panes.field() && panes.field()->hasActiveFocus());
        // Looks for the pane by name among the ancestors of the focused item, so any control
        // inside the pane counts.
        const auto inPane = [&](const char *name) {
            for (auto *item = window->activeFocusItem(); item; item = item->parentItem()) {
                if (item->objectName() == QLatin1String(name))
                    return true;
            }
            return false;
        };

        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(panes.inList(window->activeFocusItem()));
        // How many stops the list pane has does not matter, but each one before the splitter must
        // lie in that pane. The limit of ten ends the loop if Tab never reaches the splitter.
        for (int tabs = 0; tabs < 10 && !splitter->hasActiveFocus(); ++tabs) {
            QVERIFY(inPane("listPane"));
            QTest::keyClick(window, Qt::Key_Tab);
        }
        QVERIFY(splitter->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(inPane("detailPane"));
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(splitter->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(inPane("listPane"));

        // The conversation keys go on from the splitter, and leave it the keyboard.
        splitter->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
        QTRY_COMPARE(panes.app.router().currentLocation(), "/chat/" + order[1]);
        QTRY_VERIFY(panes.field() && panes.field()->hasActiveFocus());
        // Ctrl+K and Escape both hand the keyboard to the list, whose arrows move its rows.
        for (const auto modifier : {Qt::ControlModifier, Qt::NoModifier}) {
            splitter->forceActiveFocus();
            // The first pass sends Ctrl+K, the second a plain Escape.
            QTest::keyClick(window, modifier == Qt::NoModifier ? Qt::Key_Escape : Qt::Key_K,
                            modifier);
            QTRY_VERIFY(panes.inList(window->activeFocusItem()));
            // Alt+Down opened order[1], so the list's current row must be 1 and Down moves it to
            // 2. The Up below brings it back to 1 for the second pass.
            QCOMPARE(panes.list()->property("currentIndex").toInt(), 1);
            QTest::keyClick(window, Qt::Key_Down);
            QCOMPARE(panes.list()->property("currentIndex").toInt(), 2);
            QTest::keyClick(window, Qt::Key_Up);
        }
        // The keys pressed while the splitter had the focus moved conversations or the focus, and
        // none of them changed the width.
        QCOMPARE(panes.app.app.panes()->listWidth(), PaneLayout::defaultListWidth);

        // A window narrowed under the splitter hands the keyboard to the conversation, and the
        // arrows no longer reach the hidden splitter.
        splitter->forceActiveFocus();
        QVERIFY(panes.resize(narrow));
        QTRY_VERIFY(panes.field()->hasActiveFocus());
        QVERIFY(!splitter->isVisible());
        // End would set the width to 480 if the hidden splitter still took keys. That could only
        // be seen once the panes are back, so the width is compared after widening.
        QTest::keyClick(window, Qt::Key_End);
        QVERIFY(panes.resize(wide));
        QTRY_COMPARE(panes.find("listPane")->width(), PaneLayout::defaultListWidth);
    }

    // Whichever pane watches first, a sign-out ends on the login view alone.
    void signingOutEndsOnTheLoginView_data() {
        // The first column picks the view that lies over the list, the second whether the sign-out
        // comes from that view's button or straight from the auth object.
        QTest::addColumn<QString>("over");
        QTest::addColumn<bool>("fromProfile");
        QTest::newRow("forced, conversation open") << "chat" << false;
        QTest::newRow("forced, profile open") << "profile" << false;
        QTest::newRow("signed out from the profile") << "profile" << true;
    }
    void signingOutEndsOnTheLoginView() {
        QFETCH(QString, over);
        QFETCH(bool, fromProfile);

        PanesApp panes;
        QVERIFY(panes.start(wide));
        if (over == "chat")
            panes.app.click(panes.row(panes.chats[0]));
        else
            panes.app.click(AppFixture::findIn(panes.listPage(), "profileButton"));
        // Both ways in lead to the same start: two locations, with the upper view in the detail
        // pane.
        QTRY_COMPARE(panes.app.router().depth(), 2);
        QCOMPARE(panes.paneOf(panes.app.view()), QString("detailPane"));

        if (fromProfile) {
            QTRY_VERIFY_WITH_TIMEOUT(panes.app.find("logoutButton") &&
                                         panes.app.find("logoutButton")->isVisible(),
                                     kWaitMs);
            // Below the fold of the window: reached by the keyboard.
            panes.app.find("logoutButton")->forceActiveFocus();
            QTest::keyClick(panes.app.window, Qt::Key_Return);
        } else {
            // Signs out with no view having asked for it, so the views have to react to the
            // session's end by themselves.
            await(panes.app.auth().logout());
        }
        QTRY_COMPARE_WITH_TIMEOUT(panes.app.router().locations(), QStringList{"/login"}, kWaitMs);
        // The router's locations and the stack of views are separate things, and leftover views
        // may go a little later, so both are checked.
        QTRY_COMPARE(panes.app.stack->property("depth").toInt(), 1);
        QCOMPARE(panes.app.view()->property("location").toString(), QString("/login"));
        QCOMPARE(panes.paneOf(panes.app.view()), QString("wholePane"));
        QVERIFY(panes.app.view()->isVisible());
        QVERIFY(!panes.placeholderShown());
        // The list must be destroyed, not merely hidden: a hidden one would still be found by
        // name.
        QTRY_VERIFY(!panes.list());
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included in that same file,
// or the build fails at link time.
QTEST_MAIN(TwoPanesTest)
#include "test_two_panes.moc"

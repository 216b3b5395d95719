<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ApiClient</name>
    <message>
        <source>Not a usable chat id</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppTitleBar</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AuthNotifier</name>
    <message>
        <source>Session expired, enter your email again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected server response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not add username</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BillingCard</name>
    <message>
        <source>Virtual number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A virtual number keeps your real phone hidden and unlocks in-app calls and voice messages. Choose a plan to activate it:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lifetime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200 RUB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Once, forever</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 RUB / month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-renews every month</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BubbleFrame</name>
    <message>
        <source>Waiting for network</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChannelReadOnlyNotice</name>
    <message>
        <source>Read-only channel — only the owner can post</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatController</name>
    <message>
        <source>Could not load messages</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatHeader</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatOutbox</name>
    <message>
        <source>Voice note not sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message not sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The outbox was closed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatRow</name>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatScreen</name>
    <message>
        <source>Could not load messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No messages yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Say hello to start the conversation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatViewModel</name>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attachments are coming soon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microphone permission denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not start recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording too short</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatsListScreen</name>
    <message>
        <source>Chats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No chats yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start a new conversation with the + button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New conversation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatsListViewModel</name>
    <message>
        <source>Could not load chats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching for user...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No user found by this username or number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating chat...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel title is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creating...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not find member: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chat could not be created</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CodeScreen</name>
    <message>
        <source>Enter code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>We sent a 6-digit code to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check your email inbox (and spam folder) for the code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resend code in %1s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resend code</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CodeViewModel</name>
    <message>
        <source>Code sent</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DbusNotifier</name>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>Invalid or expired code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection timeout (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receive timeout (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SSL/TLS: server certificate rejected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server responded %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DETAIL (%1): %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure storage error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HttpClient</name>
    <message>
        <source>No answer within %1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No connection within %1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer carried no status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server answered with status %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer is not valid JSON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The HTTP client was closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The request was made for a session that is not stored</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeychainStore</name>
    <message>
        <source>keychain: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Log in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Register</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>We will send you a 6-digit code to this address and create your account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your email and we will send you a 6-digit login code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create account</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginViewModel</name>
    <message>
        <source>Enter a valid email address</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageInputBar</name>
    <message>
        <source>Attach</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record a voice note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageNudge</name>
    <message>
        <source>Voice message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New message</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NavigationHost</name>
    <message>
        <source>Select a conversation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NewChatDialog</name>
    <message>
        <source>New chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter @username or anonymous number to start a chat with.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username or number</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NewChatSheet</name>
    <message>
        <source>New private chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everyone can post</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only the owner posts, others read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NewGroupDialog</name>
    <message>
        <source>New channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g. Morning News</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g. Weekend Plans (optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Members</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Members read the channel; only you can post.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter members to invite right away (optional).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NotFoundScreen</name>
    <message>
        <source>Page Not Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No page for %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PaneSplitter</name>
    <message>
        <source>Conversations list width</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PaymentDialog</name>
    <message>
        <source>Complete payment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the payment link in your browser:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment link</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileScreen</name>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Owner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usernames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No usernames yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add @username so people can find you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>primary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only one username is allowed for regular accounts. Extra usernames are available to the owner.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show message text in notifications</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileSetupScreen</name>
    <message>
        <source>Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amber</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pink</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set up profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avatar, %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an avatar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 avatar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How friends see you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>People can find you by this username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>@username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start chatting</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileSetupViewModel</name>
    <message>
        <source>Display name is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username must start with a letter (4-30 chars: a-z, 0-9, _)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileViewModel</name>
    <message>
        <source>Me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lifetime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monthly subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not activated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load profile (HTTP %1%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment failed (HTTP %1): %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username @%1 added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment successful. Anon number is now active.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment failed. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This link cannot be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open the browser</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordingBar</name>
    <message>
        <source>Cancel recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send voice note</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TypingIndicator</name>
    <message>
        <source>typing…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnsentActions</name>
    <message>
        <source>Not sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send the message again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the message that was not sent</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UsernameDialog</name>
    <message>
        <source>New username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VoiceBubble</name>
    <message>
        <source>Voice note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending voice…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VoicePlayer</name>
    <message>
        <source>Pause voice note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play voice note</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

// Stands for a file of the conversation area that includes a header of the conversations list.
// It must not compile: the conversation's library does not link that area.
#include "features/chats/chat_row.h"

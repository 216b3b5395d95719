#include "api_client.h"

ApiClient::ApiClient(HttpClient &client) : m_client(client) {}

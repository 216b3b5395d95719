# Faults injected between the client and the reference server run as its own process; the run
# ends with a search of its output and files for the tokens it handed out.
olvista_add_test(test_faults e2e/test_faults.cpp e2e/token_ledger.h e2e/token_ledger.cpp)
target_link_libraries(test_faults PRIVATE olvista_server_test_support)
# Sends through a relay the tests hold or refuse, against the reference server.
olvista_add_test(test_outbox e2e/test_outbox.cpp)
target_link_libraries(test_outbox PRIVATE olvista_server_test_support)
# The local store across runs of the client, against the reference server behind a relay.
olvista_add_test(test_local_data e2e/test_local_data.cpp)
target_link_libraries(test_local_data PRIVATE olvista_server_test_support)

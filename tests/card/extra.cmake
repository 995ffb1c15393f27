# The photo tests talk to a loopback photo server (cpp-httplib).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_${layer} PRIVATE PkgConfig::HTTPLIB)

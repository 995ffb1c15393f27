# The host tests decode our QR bitmaps with an independent reader (zxing-cpp)
# and talk to a loopback photo server (cpp-httplib).
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_${layer} PRIVATE PkgConfig::ZXING PkgConfig::HTTPLIB)
target_compile_definitions(test_${layer} PRIVATE ZX_USE_UTF8)

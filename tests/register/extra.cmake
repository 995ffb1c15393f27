# The photo panel's internet edition talks to a loopback photo server
# (cpp-httplib); the label tests read the written QR bitmaps back with an
# independent decoder (zxing-cpp).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
target_link_libraries(test_${layer} PRIVATE PkgConfig::HTTPLIB PkgConfig::ZXING)
target_compile_definitions(test_${layer} PRIVATE ZX_USE_UTF8)

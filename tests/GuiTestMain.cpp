// main() of the window test executables: a full application object, offscreen unless
// QT_QPA_PLATFORM names another platform.

#include <QApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// This compiler's LeakSanitizer misreads the thread-local block of a library loaded at start that
// the main thread reaches through __tls_get_addr (libjpeg's, once a JPEG is decoded there) and
// crashes at exit. Without following those calls it still scans every thread's static TLS.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
    // Listing the tests at build time has no display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvelt"));
    QApplication::setApplicationName(QStringLiteral("Lookwise"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

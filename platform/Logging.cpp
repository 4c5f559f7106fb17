/*
 * Defines one logging category per layer and the reporting behind TSwallowedExceptions: only the
 * first swallowed exception is logged with its text, and the destructor reports how many followed.
 */
#include "platform/Logging.h"

#include <exception>

Q_LOGGING_CATEGORY(lcPlatform, "lookwise.platform")
Q_LOGGING_CATEGORY(lcEngine, "lookwise.engine")
Q_LOGGING_CATEGORY(lcPicture, "lookwise.picture")
Q_LOGGING_CATEGORY(lcMetadata, "lookwise.metadata")
Q_LOGGING_CATEGORY(lcSearch, "lookwise.search")
Q_LOGGING_CATEGORY(lcDatabase, "lookwise.database")
Q_LOGGING_CATEGORY(lcReview, "lookwise.review")
Q_LOGGING_CATEGORY(lcApp, "lookwise.app")
Q_LOGGING_CATEGORY(lcCli, "lookwise.cli")

void TSwallowedExceptions::Swallowed() {
    // The post-increment lets only the first call continue: the third call sees 2 and returns.
    if (FCount++ > 0)
        return;
    QString what = QStringLiteral("an exception of an unknown type");
    try {
        // Rethrowing the active exception is the only way to learn its type, so this must run
        // inside a catch block.
        throw;
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    qCWarning(FCategory) << FWhere << "swallowed" << what;
}

TSwallowedExceptions::~TSwallowedExceptions() {
    // The first exception was logged by text already: 5 swallowed report "4 more".
    if (FCount > 1)
        qCWarning(FCategory) << FWhere << "swallowed" << FCount - 1 << "more exceptions";
}

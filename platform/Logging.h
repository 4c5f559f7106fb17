#pragma once
// One logging category per layer ("lookwise.platform", "lookwise.search", ...), so a run can
// turn on the messages of one layer (QT_LOGGING_RULES="lookwise.picture.debug=true"), and the
// one way a worker reports an exception it swallows.

#include <QLoggingCategory>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcPicture)
Q_DECLARE_LOGGING_CATEGORY(lcMetadata)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcReview)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcCli)

using TLoggingCategory = const QLoggingCategory& (*)();

// Exceptions a worker swallows, so that a failure ends only that file or that
// worker: the first is logged with its text, later ones of the same run only counted and told
// in one line when the object goes, so a failure on every file cannot flood the log. Call
// Swallowed from inside the catch block.
class TSwallowedExceptions {
public:
    TSwallowedExceptions(TLoggingCategory Category, const char* Where)
        : FCategory(Category), FWhere(Where) {}
    ~TSwallowedExceptions();
    TSwallowedExceptions(const TSwallowedExceptions&) = delete;
    TSwallowedExceptions& operator=(const TSwallowedExceptions&) = delete;

    void Swallowed();
    int64_t Count() const { return FCount; }

private:
    TLoggingCategory FCategory;
    const char* FWhere;
    int64_t FCount = 0;
};

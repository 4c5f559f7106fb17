/*
 * Checks that exceptions caught on worker threads or in loops reach the Qt log exactly as often as
 * expected. A scoped collector swaps in a message handler that records each message as "category:
 * text" and restores the previous handler when it goes out of scope. Each test reads the collected
 * messages only after the object that logs has been destroyed, so anything logged during teardown
 * is counted too.
 */
#include "platform/Logging.h"
#include "platform/WorkerThread.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace {

// The lock is needed because the handler may run on the worker thread while the test thread reads
// the list.
std::mutex MessagesLock;
QStringList Messages;

void Capture(QtMsgType, const QMessageLogContext& Context, const QString& Text) {
    std::lock_guard<std::mutex> lock(MessagesLock);
    Messages << QString::fromLatin1(Context.category) + ": " + Text;
}

// Collects the log messages while it lives.
class TCapturedMessages {
public:
    TCapturedMessages() {
        Messages.clear();
        FPrevious = qInstallMessageHandler(Capture);
    }
    // Restores the previous handler so later tests log as before.
    ~TCapturedMessages() { qInstallMessageHandler(FPrevious); }
    QStringList Taken() {
        std::lock_guard<std::mutex> lock(MessagesLock);
        return Messages;
    }

private:
    QtMessageHandler FPrevious;
};

class TThrowingWorker : public TWorkerThread {
protected:
    // Nothing in this worker catches the exception, so the single message the test expects must
    // come from the worker thread's own handling.
    void Execute() override { throw std::runtime_error("boom in the worker"); }
};

} // namespace

TEST(Logging, AWorkerThatSwallowsAnExceptionLogsItOnce) {
    TCapturedMessages captured;
    auto worker = StartWorker<TThrowingWorker>();
    worker->WaitFor();
    EXPECT_TRUE(worker->Finished());
    // Destroying the worker first means a second report made during teardown would push the count
    // to 2 and fail the assertion.
    worker.reset();
    const QStringList messages = captured.Taken();
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
    EXPECT_TRUE(messages[0].startsWith("lookwise.platform: "));
    EXPECT_TRUE(messages[0].contains("boom in the worker"));
}

TEST(Logging, ManySwallowedExceptionsGiveTheFirstAndACount) {
    TCapturedMessages captured;
    {
        TSwallowedExceptions swallowed(lcSearch, "test loop");
        for (int i = 0; i < 5; ++i) {
            try {
                if (i % 2)
                    throw 7;
                // Even passes throw a standard exception with a message; odd passes throw a bare
                // int, so the counter must accept non-standard exceptions too.
                throw std::logic_error("first failure");
            } catch (...) {
                swallowed.Swallowed();
            }
        }
        EXPECT_EQ(swallowed.Count(), 5);
    }
    const QStringList messages = captured.Taken();
    ASSERT_EQ(messages.size(), 2) << qPrintable(messages.join('\n'));
    EXPECT_TRUE(messages[0].startsWith("lookwise.search: "));
    EXPECT_TRUE(messages[0].contains("first failure"));
    // Five are swallowed: the first is reported with its text, and the other 5 - 1 = 4 are summed
    // up in one line.
    EXPECT_TRUE(messages[1].contains("4 more exceptions"));
}

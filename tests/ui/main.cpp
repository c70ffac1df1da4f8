#include "Tests.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

int main(int argc, char* argv[])
{
    // Whatever Qt would keep of the user's settings stays out of the user's own folders, and
    // the tests can see that nothing is kept.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    int failures = 0;
    for (auto* make : {makeEditDocumentTest, makeWindowTest, makeDesktopTest, makeManyTablesTest,
                       makeSavesTest, makeDictionaryTest, makeRealDialogsTest, makeDescribeTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}

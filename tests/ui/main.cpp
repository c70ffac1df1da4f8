#include "Tests.h"

#include <QApplication>
#include <QTest>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    int failures = 0;
    for (auto* make : {makeEditDocumentTest, makeFilesTest, makeWindowTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}

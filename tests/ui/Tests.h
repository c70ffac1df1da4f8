// The test classes of the window library, run one after the other by main.cpp.
#pragma once

#include <QObject>

QObject* makeEditDocumentTest();
QObject* makeWindowTest();
QObject* makeDesktopTest();
QObject* makeManyTablesTest();
QObject* makeSavesTest();
QObject* makeDictionaryTest();
QObject* makeRealDialogsTest();
QObject* makeDescribeTest();

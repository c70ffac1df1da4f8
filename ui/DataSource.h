// The data source of the window: it names the table the window's data belongs to.
#pragma once

#include <QObject>

namespace tabledoc::data {
class TTable;
}

namespace tabledoc::ui {

class TDataSource : public QObject
{
    Q_OBJECT

public:
    explicit TDataSource(data::TTable* dataSet, QObject* parent = nullptr)
        : QObject(parent), m_dataSet(dataSet)
    {
    }
    data::TTable* dataSet() const { return m_dataSet; }

private:
    data::TTable* m_dataSet;
};

} // namespace tabledoc::ui

// Answers the window's real dialogs as a user at the keyboard would. Each step waits for a
// window of the program to show, then acts on it; keys go through the window system, so a
// window that another one blocks does not get them, as it would not from a keyboard.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace tabledoc::ui::test {

/// The shown top-level window that matches, and that no earlier step has acted on.
using FindWindow = std::function<QWidget*()>;

/// The visible top-level widget of class T for which matches holds, or nullptr.
template <class T>
T* shownWindow(const std::function<bool(T*)>& matches = {})
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<T*>(widget);
        if (window != nullptr && window->isVisible() && (!matches || matches(window)))
            return window;
    }
    return nullptr;
}

/// Types text into the window's focused widget, one key after the other.
inline void typeInto(QWidget* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

inline void press(QWidget* window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

class DialogDriver
{
public:
    /// Gives up after limitMs: every dialog still open is then closed, so that the command
    /// waiting on it ends, and the test can fail instead of hanging.
    explicit DialogDriver(int limitMs = 20000) : m_limitMs(limitMs)
    {
        m_timer.setInterval(40);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_clock.start();
        m_timer.start();
    }

    /// Waits for what find gives, then runs act on it.
    void then(const QString& what, FindWindow find, std::function<void(QWidget*)> act)
    {
        m_steps.push_back({what, std::move(find), std::move(act)});
    }

    /// Whether every step has acted, in time.
    bool done() const { return m_steps.empty() && !m_gaveUp; }
    /// What the driver was still waiting for when it gave up.
    QString waitingFor() const { return m_waitedFor; }
    bool gaveUp() const { return m_gaveUp; }

private:
    struct Step
    {
        QString what;
        FindWindow find;
        std::function<void(QWidget*)> act;
    };

    void poll()
    {
        if (m_gaveUp || m_clock.elapsed() > m_limitMs) {
            giveUp();
            return;
        }
        if (m_steps.empty())
            return;
        QWidget* window = m_steps.front().find();
        if (window == nullptr || actedOn(window))
            return;
        const Step step = std::move(m_steps.front());
        m_steps.pop_front();
        m_actedOn.emplace_back(window);
        // The act may start a dialog's own loop, inside which this timer goes on.
        step.act(window);
    }

    bool actedOn(QWidget* window) const
    {
        for (const QPointer<QWidget>& done : m_actedOn)
            if (done == window)
                return true;
        return false;
    }

    void giveUp()
    {
        if (!m_gaveUp && !m_steps.empty())
            m_waitedFor = m_steps.front().what;
        m_gaveUp = true;
        m_steps.clear();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto* progress = qobject_cast<QProgressDialog*>(widget))
                progress->cancel();
            else if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
        }
    }

    int m_limitMs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Step> m_steps;
    std::vector<QPointer<QWidget>> m_actedOn;
    QString m_waitedFor;
    bool m_gaveUp = false;
};

} // namespace tabledoc::ui::test

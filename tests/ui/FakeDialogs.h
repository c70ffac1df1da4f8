// Dialogs that answer from lists prepared by a test and remember what they were asked.
#pragma once

#include "Dialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tabledoc::ui::test {

class FakeDialogs : public Dialogs
{
public:
    struct Showing
    {
        QFileDialog::AcceptMode mode;
        QString directory;
        QString nameFilter;
        QString fileName; ///< what the name box held when the dialog was shown
    };

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<std::string>> passwords;
    std::deque<SaveChoice> saveChoices;
    /// Runs on each file dialog before it answers, as a user's clicks would.
    std::function<void(QFileDialog&)> onShow;

    std::vector<Showing> showings;
    QStringList errors;
    QStringList reports;
    std::vector<int> passwordAttempts;
    int saveQuestions = 0;
    /// Modal calls that the test had not prepared an answer for.
    QStringList unexpected;

    std::optional<QString> chooseFile(QFileDialog& dialog) override
    {
        const auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        showings.push_back({dialog.acceptMode(), dialog.directory().absolutePath(),
                            dialog.selectedNameFilter(), nameBox ? nameBox->text() : QString()});
        if (onShow)
            onShow(dialog);
        const bool open = dialog.acceptMode() == QFileDialog::AcceptOpen;
        return next(open ? openAnswers : saveAnswers, open ? "open dialog" : "save dialog");
    }
    void showError(QWidget*, const QString& text) override { errors.append(text); }
    void showReport(QWidget*, const QString& text) override { reports.append(text); }
    std::optional<std::string> askPassword(QWidget*, const QString&, int attempt) override
    {
        passwordAttempts.push_back(attempt);
        return next(passwords, "password");
    }
    SaveChoice askSaveChanges(QWidget*) override
    {
        ++saveQuestions;
        if (saveChoices.empty()) {
            unexpected.append(QStringLiteral("save question"));
            return SaveChoice::Cancel;
        }
        const SaveChoice choice = saveChoices.front();
        saveChoices.pop_front();
        return choice;
    }

    /// The messages shown so far, errors and reports alike, in one list.
    QStringList messages() const { return errors + reports; }

private:
    template <class T>
    std::optional<T> next(std::deque<std::optional<T>>& answers, const char* what)
    {
        if (answers.empty()) {
            unexpected.append(QLatin1String(what));
            return std::nullopt;
        }
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace tabledoc::ui::test

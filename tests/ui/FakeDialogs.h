// Dialogs that answer from lists prepared by a test and remember what they were asked.
#pragma once

#include "Dialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabledoc::ui::test {

/// What the open dialog answers: one file, several, or nothing (cancelled).
struct OpenAnswer
{
    OpenAnswer(std::nullopt_t) {}
    OpenAnswer(const QString& file) : files(QStringList{file}) {}
    OpenAnswer(const char* file) : files(QStringList{QString::fromUtf8(file)}) {}
    OpenAnswer(QStringList several) : files(std::move(several)) {}
    std::optional<QStringList> files;
};

/// A progress that records what it was told and cancels when told to.
struct ProgressRecord
{
    int total = 0;
    std::vector<int> done;
    QStringList current;
    /// How many questions the run asked over it.
    int questions = 0;
    bool closed = false;
};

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

    std::deque<OpenAnswer> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<std::string>> passwords;
    std::deque<SaveChoice> saveChoices;
    std::deque<bool> replaceAnswers;
    /// Yes (true) or No before an empty text replaces a file that holds something.
    std::deque<bool> emptyAnswers;
    /// What the Load dialog answers.
    std::deque<std::optional<QString>> loadAnswers;
    /// Apply (true) or Cancel in the update's summary; Drop (true) or not after it.
    std::deque<bool> updateAnswers;
    std::deque<bool> dropAnswers;
    /// Yes (true) or No when the update offers to fill empty cells from the tables' files.
    std::deque<bool> importAnswers;
    /// The progress of a run answers Cancel when told of this many tables done; -1: never.
    int cancelAt = -1;
    /// Runs on each file dialog before it answers, as a user's clicks would.
    std::function<void(QFileDialog&)> onShow;

    std::vector<Showing> showings;
    QStringList errors;
    /// The details of each error box, empty where it had none.
    QStringList errorDetails;
    /// The line below the text of each error box, empty where it had none.
    QStringList errorSummaries;
    QStringList reports;
    /// The text of each notice.
    QStringList notices;
    /// The names the replace question was asked about.
    QStringList replaceQuestions;
    /// The names the question before an empty save was asked about.
    QStringList emptyQuestions;
    std::vector<std::shared_ptr<ProgressRecord>> progresses;
    std::vector<int> passwordAttempts;
    int saveQuestions = 0;
    /// How many of them came before a load.
    int saveBeforeLoadQuestions = 0;
    /// Each update summary shown.
    struct UpdateShowing
    {
        QString question;
        QString summary;
        bool canApply = false;
    };
    std::vector<UpdateShowing> updates;
    /// The counts of descriptions each drop question was about.
    std::vector<int> dropQuestions;
    /// Each offer to fill empty cells: how many, and the list of them.
    struct ImportOffer
    {
        int count = 0;
        QString cells;
    };
    std::vector<ImportOffer> importOffers;
    /// Modal calls that the test had not prepared an answer for.
    QStringList unexpected;

    std::optional<QString> chooseFile(QFileDialog& dialog) override
    {
        show(dialog);
        if (dialog.acceptMode() == QFileDialog::AcceptOpen)
            return next(loadAnswers, "load dialog");
        return next(saveAnswers, "save dialog");
    }
    std::optional<QStringList> chooseFiles(QFileDialog& dialog) override
    {
        show(dialog);
        if (dialog.acceptMode() != QFileDialog::AcceptOpen || openAnswers.empty()) {
            unexpected.append(QStringLiteral("open dialog"));
            return std::nullopt;
        }
        const OpenAnswer answer = openAnswers.front();
        openAnswers.pop_front();
        return answer.files;
    }
    void showError(QWidget*, const QString& text, const QString& details,
                   const QString& summary) override
    {
        errors.append(text);
        errorDetails.append(details);
        errorSummaries.append(summary);
    }
    void showReport(QWidget*, const QString& text) override { reports.append(text); }
    void showInformation(QWidget*, const QString& text) override { notices.append(text); }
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

    SaveChoice askSaveBeforeLoad(QWidget* parent) override
    {
        ++saveBeforeLoadQuestions;
        return askSaveChanges(parent);
    }
    bool confirmUpdate(QWidget*, const QString& question, const QString& summary,
                       bool canApply) override
    {
        updates.push_back({question, summary, canApply});
        if (!canApply)
            return false;
        if (updateAnswers.empty()) {
            unexpected.append(QStringLiteral("update summary"));
            return false;
        }
        const bool answer = updateAnswers.front();
        updateAnswers.pop_front();
        return answer;
    }
    bool offerImport(QWidget*, int count, const QString& cells) override
    {
        importOffers.push_back({count, cells});
        if (importAnswers.empty()) {
            unexpected.append(QStringLiteral("import offer"));
            return false;
        }
        const bool answer = importAnswers.front();
        importAnswers.pop_front();
        return answer;
    }
    bool askDropDescriptions(QWidget*, int count) override
    {
        dropQuestions.push_back(count);
        if (dropAnswers.empty()) {
            unexpected.append(QStringLiteral("drop question"));
            return false;
        }
        const bool answer = dropAnswers.front();
        dropAnswers.pop_front();
        return answer;
    }

    bool askReplace(QWidget*, const QString& path) override
    {
        replaceQuestions.append(path);
        if (replaceAnswers.empty()) {
            unexpected.append(QStringLiteral("replace question"));
            return false;
        }
        const bool answer = replaceAnswers.front();
        replaceAnswers.pop_front();
        return answer;
    }
    bool askReplaceWithEmpty(QWidget*, const QString& path) override
    {
        emptyQuestions.append(path);
        if (emptyAnswers.empty()) {
            unexpected.append(QStringLiteral("empty save question"));
            return false;
        }
        const bool answer = emptyAnswers.front();
        emptyAnswers.pop_front();
        return answer;
    }
    std::unique_ptr<Progress> startProgress(QWidget*, int total) override
    {
        auto record = std::make_shared<ProgressRecord>();
        record->total = total;
        progresses.push_back(record);
        return std::make_unique<RecordingProgress>(record, cancelAt);
    }

    /// The messages shown so far, errors, reports and notices alike, in one list.
    QStringList messages() const { return errors + reports + notices; }

private:
    class RecordingProgress : public Progress
    {
    public:
        RecordingProgress(std::shared_ptr<ProgressRecord> record, int cancelAt)
            : m_record(std::move(record)), m_cancelAt(cancelAt)
        {
        }
        ~RecordingProgress() override { m_record->closed = true; }
        bool advance(int done, const QString& current) override
        {
            m_record->done.push_back(done);
            m_record->current.append(current);
            return done != m_cancelAt;
        }
        QWidget* showForQuestion() override
        {
            ++m_record->questions;
            return nullptr;
        }

    private:
        std::shared_ptr<ProgressRecord> m_record;
        int m_cancelAt;
    };

    void show(QFileDialog& dialog)
    {
        const auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        showings.push_back({dialog.acceptMode(), dialog.directory().absolutePath(),
                            dialog.selectedNameFilter(), nameBox ? nameBox->text() : QString()});
        if (onShow)
            onShow(dialog);
    }

    template <class T>
    std::optional<T> next(std::deque<std::optional<T>>& answers, const char* what)
    {
        if (answers.empty()) {
            unexpected.append(QLatin1String(what));
            return std::nullopt;
        }
        // Swapped out rather than copied, which GCC 12 takes for a read of an unset QString.
        std::optional<T> answer;
        answer.swap(answers.front());
        answers.pop_front();
        return answer;
    }
};

} // namespace tabledoc::ui::test

// Undo for the commands that change the data (Edit Table, Global Edit,
// Delete Variable, Clear Tables): before such a command the data are kept
// as a data file in a folder of the stack's own; undoing reads the newest
// copy back, with the file name, the case selection and the changed mark
// they had. The copies go with the stack.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kerno {

class TKerno;

class TDataUndo {
public:
    explicit TDataUndo(std::size_t depth = 10);
    ~TDataUndo();
    TDataUndo(const TDataUndo&) = delete;
    TDataUndo& operator=(const TDataUndo&) = delete;

    // Keeps the data as they are before the command named `what`; the
    // oldest copy goes when the stack is full. Raises when the copy cannot
    // be written (the command should not go on then).
    void Push(TKerno& db, const std::string& what);
    // Forgets the newest copy: the command was cancelled or changed nothing.
    void DropLast();
    bool CanUndo() const { return !FSteps.empty(); }
    // "Undo Global Edit", or "Undo" with nothing to undo.
    std::string NextText() const;
    // Puts the newest copy back and forgets it. On a failure the data are
    // left as they were and the copy stays.
    void Undo(TKerno& db);
    // Forgets every copy (another data set was opened).
    void Clear();

private:
    struct TStep {
        std::string What;
        std::filesystem::path File;
        std::string FileName;
        int FileType = 0;
        std::string Filter;
        bool Filtered = false;
    };
    std::filesystem::path Folder();
    std::size_t FDepth;
    std::filesystem::path FFolder;
    std::vector<TStep> FSteps;
    int FNext = 0;
};

}  // namespace kerno

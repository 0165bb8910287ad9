// Files are written beside their targets and take their places only when the whole command has succeeded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>

namespace StandIn::Cli {

/// Removes its file unless that has been committed. All but Write raise Failure.
class PendingFile {
public:
    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    /// As the user wrote it.
    const std::string& Path() const { return m_path; }
    int Descriptor() const { return m_descriptor; }

    /// False when not all of it was written. The failure is kept, so that no caller can lose it.
    bool Write(const void* data, std::size_t size);
    /// Sets aside room for the first `bytes` of the file, if the file system can, which spares it that work write by
    /// write. The file's size stays as written.
    void Reserve(std::int64_t bytes);
    void CheckWrites() const;

private:
    friend class Outputs;

    void Close();
    /// Leaves the target as it was when it fails.
    void Commit();
    /// Puts back what a commit replaced.
    void Undo();
    void DropOldFile();

    const std::string m_path;
    const std::filesystem::path m_target;
    std::string m_temporary;
    /// The target's old file, while the command may still fail.
    std::string m_aside;
    int m_descriptor = -1;
    int m_writeError = 0;
};

/// Whether two names stand for one file, however they are spelt: through a link, or as a second hard link.
bool SameFile(const std::string& a, const std::string& b);

/// Whether the name stands for the descriptor of standard input itself, and not for whatever file that has open: "-",
/// or a spelling of /dev/stdin.
bool IsStandardInput(const std::string& path);

class Outputs {
public:
    PendingFile& Add(const std::string& path) { return m_files.emplace_back(path); }
    /// Where to read what `path` will hold, which an earlier item of this command may have written.
    std::string Latest(const std::string& path) const;
    void Commit();

private:
    std::list<PendingFile> m_files;
};

} // namespace StandIn::Cli

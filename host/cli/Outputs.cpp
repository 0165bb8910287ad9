#include "host/cli/Outputs.h"

#include "host/cli/Failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace StandIn::Cli {

namespace {

/// As many links in a row as the system itself follows.
constexpr int kMaxLinks = 40;

/// A link whose target is not there yet. One that loops, or that cannot be looked at, is not.
bool LeadsNowhere(const std::filesystem::path& name)
{
    std::error_code error;
    return std::filesystem::is_symlink(name, error) &&
           std::filesystem::status(name, error).type() == std::filesystem::file_type::not_found;
}

/// With links followed, so that the file is replaced and not a link to it. A link that leads nowhere yet stands for
/// the file that it names, which the command then makes.
std::filesystem::path Resolve(const std::string& path)
{
    std::error_code error;
    std::filesystem::path name = std::filesystem::current_path() / path;
    bool followed = false;
    for (int link = 0; link < kMaxLinks && LeadsNowhere(name); ++link) {
        const std::filesystem::path target = std::filesystem::read_symlink(name, error);
        if (error)
            throw Failure(path, error.message());
        // A relative target starts from the folder that really holds the link, which a link to a folder may hide.
        name = std::filesystem::canonical(name.parent_path(), error) / target;
        if (error)
            throw Failure(path, error.message());
        followed = true;
    }
    if (followed) {
        // The system walks a target's ".." only through folders that exist, where a tidier on paper would also walk it
        // past a missing one, or a file, and name a file that the link never reaches: an input, say. A target whose
        // folder cannot be walked is kept as written, and refused below as a link into a folder that does not exist.
        const std::filesystem::path folder = std::filesystem::canonical(name.parent_path(), error);
        return error ? name : folder / name.filename();
    }
    auto resolved = std::filesystem::weakly_canonical(name, error);
    if (error)
        throw Failure(path, error.message());
    return resolved;
}

/// From the current folder when it lies within it, and else in full.
std::string Shown(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path within = path.lexically_relative(std::filesystem::current_path(error));
    return within.empty() || *within.begin() == ".." ? path.string() : within.string();
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

PendingFile::PendingFile(std::string path)
    : m_path(std::move(path)), m_target(Resolve(m_path)), m_temporary(m_target.parent_path() / ".qrwhost-XXXXXX")
{
    struct stat existing {};
    const bool exists = stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw Failure(m_path, "is not a regular file");
    if (exists && access(m_target.c_str(), W_OK) != 0)
        throw SystemFailure(m_path);
    m_descriptor = mkstemp(m_temporary.data());
    if (m_descriptor < 0 && errno == ENOENT) {
        std::error_code unknown;
        if (std::filesystem::is_symlink(m_path, unknown))
            throw Failure(m_path, "it links to " + Shown(m_target) + ", in a folder that does not exist");
        const std::string folder = std::filesystem::path(m_path).parent_path();
        throw Failure(m_path, "there is no folder " + (folder.empty() ? std::string(".") : folder));
    }
    if (m_descriptor < 0)
        throw SystemFailure(m_path);
    fchmod(m_descriptor, exists ? existing.st_mode & 0777 : NewFileMode());
}

PendingFile::~PendingFile()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
}

bool PendingFile::Write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && m_writeError == 0) {
        const ssize_t written = write(m_descriptor, bytes, size);
        if (written >= 0) {
            bytes += written;
            size -= written;
        } else if (errno != EINTR) {
            m_writeError = errno;
        }
    }
    return m_writeError == 0;
}

void PendingFile::Reserve(std::int64_t bytes)
{
    // Only a help: a file system that cannot, or that has no room, shows it when the samples are written.
    if (bytes > 0)
        fallocate(m_descriptor, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes));
}

void PendingFile::CheckWrites() const
{
    if (m_writeError != 0)
        throw Failure(m_path, std::strerror(m_writeError));
}

void PendingFile::Close()
{
    CheckWrites();
    if (close(std::exchange(m_descriptor, -1)) != 0)
        throw SystemFailure(m_path);
}

void PendingFile::Commit()
{
    struct stat existing {};
    if (stat(m_target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            throw Failure(m_path, "is not a regular file");
        // The old file steps aside under a name of our own, so that a later failure can put it back.
        std::string aside = m_target.parent_path() / ".qrwhost-XXXXXX";
        const int reserved = mkstemp(aside.data());
        if (reserved < 0)
            throw SystemFailure(m_path);
        close(reserved);
        if (rename(m_target.c_str(), aside.c_str()) != 0) {
            const Failure failure = SystemFailure(m_path);
            unlink(aside.c_str());
            throw failure;
        }
        m_aside = std::move(aside);
    } else if (errno != ENOENT) {
        throw SystemFailure(m_path);
    }
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const Failure failure = SystemFailure(m_path);
        Undo();
        throw failure;
    }
    m_temporary.clear();
}

void PendingFile::Undo()
{
    if (!m_aside.empty())
        rename(m_aside.c_str(), m_target.c_str());
    else if (m_temporary.empty())
        unlink(m_target.c_str());
    m_aside.clear();
}

void PendingFile::DropOldFile()
{
    if (!m_aside.empty())
        unlink(m_aside.c_str());
    m_aside.clear();
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat statusA {
    }, statusB{};
    const bool existsA = stat(a.c_str(), &statusA) == 0;
    const bool existsB = stat(b.c_str(), &statusB) == 0;
    if (existsA || existsB)
        return existsA && existsB && statusA.st_dev == statusB.st_dev && statusA.st_ino == statusB.st_ino;
    // Neither is there yet, so each is where it would be made.
    return Resolve(a) == Resolve(b);
}

bool IsStandardInput(const std::string& path)
{
    if (path == "-")
        return true;
    // Only the folders are resolved: the last link of such a name leads to the file that standard input has open.
    std::error_code error;
    const std::filesystem::path descriptors = std::filesystem::canonical("/proc/self/fd", error);
    std::filesystem::path name = std::filesystem::absolute(path, error);
    for (int link = 0; link < 8 && !error; ++link) {
        name = std::filesystem::weakly_canonical(name.parent_path(), error) / name.filename();
        if (name.parent_path() == descriptors)
            return name.filename() == "0";
        if (!std::filesystem::is_symlink(name, error))
            return false;
        const std::filesystem::path target = std::filesystem::read_symlink(name, error);
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return false;
}

std::string Outputs::Latest(const std::string& path) const
{
    const auto target = Resolve(path);
    std::string latest = path;
    for (const PendingFile& file : m_files) {
        if (file.m_target == target)
            latest = file.m_temporary;
    }
    return latest;
}

void Outputs::Commit()
{
    // Closing can still fail for want of room, and then nothing must have been replaced.
    for (PendingFile& file : m_files)
        file.Close();
    // So can a rename, and then each file that was replaced comes back. In the reverse order, for a file that two
    // items of the command wrote.
    std::vector<PendingFile*> committed;
    committed.reserve(m_files.size());
    try {
        for (PendingFile& file : m_files) {
            committed.push_back(&file);
            file.Commit();
        }
    } catch (...) {
        committed.pop_back();
        for (auto file = committed.rbegin(); file != committed.rend(); ++file)
            (*file)->Undo();
        throw;
    }
    for (PendingFile* file : committed)
        file->DropOldFile();
}

} // namespace StandIn::Cli

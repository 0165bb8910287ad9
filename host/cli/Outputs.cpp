#include "host/cli/Outputs.h"

#include "host/cli/Failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace StandIn::Cli {

namespace {

/// With links followed, so that the file is replaced and not a link to it.
std::filesystem::path Resolve(const std::string& path)
{
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(std::filesystem::current_path() / path, error);
    if (error)
        throw Failure(path, error.message());
    return resolved;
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
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw SystemFailure(m_path);
    m_temporary.clear();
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
    for (PendingFile& file : m_files)
        file.Commit();
}

} // namespace StandIn::Cli

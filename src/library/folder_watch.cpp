#include "library/folder_watch.hpp"

#include "library/music_scan.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace orro {

namespace {

// File systems whose files live elsewhere: network file systems, cluster file systems (another node's
// changes reach no watch here) and user-space ones (sshfs, rclone, smbnetfs, ...).
constexpr std::array<std::uint64_t, 19> SHARE_TYPES {
    NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, FUSE_SUPER_MAGIC, CODA_SUPER_MAGIC,
    AFS_SUPER_MAGIC, AFS_FS_MAGIC, V9FS_MAGIC, CEPH_SUPER_MAGIC, NCP_SUPER_MAGIC, OCFS2_SUPER_MAGIC,
    0x01161970, // GFS2
    0x0BD00BD0, // Lustre
    0x20030528, // OrangeFS
    0x47504653, // GPFS
    0x786F4256, // VirtualBox shared folders
    0x61756673, // AuFS over branches that may be shares
    0x6E667364, // nfsd's own
};

// The same kinds by the names the mount table gives them ("fuse.sshfs", "fuse.rclone", ... for FUSE).
constexpr std::array<std::string_view, 21> SHARE_TYPE_NAMES { "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse",
    "fuseblk", "coda", "afs", "kafs", "9p", "ceph", "ncpfs", "ocfs2", "gfs2", "lustre", "orangefs", "gpfs",
    "vboxsf", "aufs", "nfsd" };

bool share_type_name(std::string_view type)
{
    return type.starts_with("fuse.")
        || std::find(SHARE_TYPE_NAMES.begin(), SHARE_TYPE_NAMES.end(), type) != SHARE_TYPE_NAMES.end();
}

// A mount table field with its escapes (\040 for a blank, \011, \012, \134) turned back into bytes.
std::string unescaped(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
                out += static_cast<char>(
                    ((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

constexpr std::uint32_t FOLDER_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
    | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t WATCH_FLAGS = FOLDER_EVENTS | IN_ONLYDIR | IN_EXCL_UNLINK;

// Whether `path` lies inside the folder `folder` (below it, not the folder itself).
bool inside(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

FolderKind folder_kind_of_type(std::uint64_t fs_type)
{
    // f_type is a signed word on some targets: a magic number with its top bit set comes back sign-extended.
    const std::uint64_t low = fs_type & 0xFFFFFFFFU;
    return std::find(SHARE_TYPES.begin(), SHARE_TYPES.end(), low) != SHARE_TYPES.end() ? FolderKind::Share
                                                                                       : FolderKind::Local;
}

FolderKind folder_kind(const std::string& folder)
{
    struct statfs info { };
    if (::statfs(folder.c_str(), &info) != 0)
        return FolderKind::Share;
    return folder_kind_of_type(static_cast<std::uint64_t>(info.f_type));
}

std::vector<std::string> share_mounts_inside(const std::string& folder, std::string_view mountinfo)
{
    std::vector<std::string> shares;
    const std::string_view root = folder.ends_with('/')
        ? std::string_view(folder).substr(0, folder.size() - 1)
        : std::string_view(folder);
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        std::vector<std::string_view> fields;
        while (!line.empty()) {
            const std::size_t blank = line.find(' ');
            if (blank != 0)
                fields.push_back(line.substr(0, blank));
            line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        }
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end())
            continue;
        const std::string point = unescaped(fields[4]);
        if (inside(point, root) && share_type_name(*(dash + 1))
            && std::find(shares.begin(), shares.end(), point) == shares.end())
            shares.push_back(point);
    }
    return shares;
}

std::vector<std::string> share_mounts_inside(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::canonical(folder, error);
    if (error)
        return {};
    std::ifstream table("/proc/self/mountinfo");
    std::string text;
    // A mount table of thousands of lines is still a few hundred KB.
    constexpr std::size_t MAX_TABLE_BYTES = 16 * 1024 * 1024;
    for (std::string line; text.size() < MAX_TABLE_BYTES && std::getline(table, line);)
        text.append(line).push_back('\n');
    return share_mounts_inside(absolute.string(), text);
}

void Debounce::event(std::uint64_t now)
{
    if (!waiting_)
        first_ = now;
    waiting_ = true;
    last_ = now;
}

bool Debounce::due(std::uint64_t now)
{
    if (!waiting_)
        return false;
    const bool settled = now >= last_ && now - last_ >= settle_ms_;
    const bool too_long = now >= first_ && now - first_ >= longest_ms_;
    if (!settled && !too_long)
        return false;
    waiting_ = false;
    return true;
}

namespace {

// The kernel stamps files with its coarse clock: a folder changed after this moment has a time at or after
// it.
timespec coarse_now()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool at_or_after(const timespec& a, const timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

} // namespace

FolderWatch::FolderWatch(std::string folder, const Options& options)
    : root_(std::move(folder))
    , options_(options)
    , debounce_(options.settle_ms, options.longest_ms)
    , started_(coarse_now())
{
    // Paths are kept as the mount table gives them (absolute, without links), to be told apart from the
    // shares passed over.
    std::error_code error;
    if (std::filesystem::path absolute = std::filesystem::canonical(root_, error); !error)
        root_ = absolute.string();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        give_up(std::string("the system gives no watch (") + std::strerror(errno) + ")");
        return;
    }
    const bool added = add({ root_, 0, false });
    if (gave_up_)
        return;
    if (!added || watched_.empty()) {
        give_up("the folder cannot be watched");
        return;
    }
    root_wd_ = watched_.begin()->first;
}

FolderWatch::~FolderWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void FolderWatch::give_up(std::string why)
{
    gave_up_ = true;
    why_ = std::move(why);
    watched_.clear();
    to_walk_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool FolderWatch::add(const ToWalk& folder)
{
    const int wd = ::inotify_add_watch(fd_, folder.path.c_str(), WATCH_FLAGS);
    if (wd < 0) {
        if (errno == ENOSPC)
            give_up("the system's limit of watches is reached (fs.inotify.max_user_watches)");
        else if (errno == ENOMEM)
            give_up("the system has no memory left for watches");
        // Anything else (not a folder, gone, not readable) leaves that one folder unwatched.
        return false;
    }
    const auto known = watched_.find(wd);
    if (known == watched_.end()) {
        if (watched_.size() >= options_.max_folders) {
            give_up("more than " + std::to_string(options_.max_folders) + " folders");
            return false;
        }
        watched_.emplace(wd, Watched { folder.path, folder.depth });
        // A folder changed between the start of the watch and its own watch (the tree is listed over
        // several polls) had its changes unseen: they count as an event now. The folder itself is watched
        // from the start.
        struct stat info { };
        if (folder.depth > 0 && ::stat(folder.path.c_str(), &info) == 0
            && at_or_after(info.st_mtim, started_))
            debounce_.event(now_);
    } else {
        // Watched already, by another path (a link) or from an earlier listing: looked into again only
        // when asked to (a folder moved, events lost), and never through a link back into itself.
        if (!folder.again || inside(folder.path, known->second.path))
            return true;
        known->second = { folder.path, folder.depth };
    }
    if (options_.tree && folder.depth < MAX_SCAN_DEPTH)
        list_subfolders(folder.path, folder.depth, folder.again);
    return true;
}

void FolderWatch::list_subfolders(const std::string& path, unsigned depth, bool again)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        // Hidden folders (and "." and "..") and resource forks are what the scan passes over.
        if (name.starts_with('.'))
            continue;
        // A link or an entry of unknown type is tried: the watch itself refuses what is not a folder.
        if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        if (!queue({ join_path(path, name), depth + 1, again }))
            break;
    }
    ::closedir(dir);
}

bool FolderWatch::queue(ToWalk folder)
{
    const auto& passed_over = options_.passed_over;
    if (std::find(passed_over.begin(), passed_over.end(), folder.path) != passed_over.end())
        return true;
    if (to_walk_.size() >= options_.max_folders) {
        give_up("more than " + std::to_string(options_.max_folders) + " folders");
        return false;
    }
    to_walk_.push_back(std::move(folder));
    return true;
}

void FolderWatch::walk(std::size_t budget)
{
    while (!gave_up_ && budget > 0 && !to_walk_.empty()) {
        const ToWalk next = std::move(to_walk_.back());
        to_walk_.pop_back();
        add(next);
        --budget;
    }
}

void FolderWatch::read_events(std::uint64_t now)
{
    // Not cleared: only the bytes that a read gave are looked at (clearing it cost more than the rest of an
    // idle frame).
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    std::size_t read_in_all = 0;
    while (!gave_up_ && read_in_all < WATCH_READ_BYTES) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: nothing more queued
        }
        read_in_all += static_cast<std::size_t>(n);
        std::size_t at = 0;
        while (at + sizeof(inotify_event) <= static_cast<std::size_t>(n)) {
            inotify_event head {};
            std::memcpy(&head, buffer.data() + at, sizeof head);
            const std::size_t name_at = at + sizeof(inotify_event);
            at = name_at + head.len;
            if (at > static_cast<std::size_t>(n))
                break;
            const std::string_view name(
                buffer.data() + name_at, ::strnlen(buffer.data() + name_at, head.len));
            if (head.mask & IN_Q_OVERFLOW) {
                // Events were lost, folders added among them perhaps: the tree is looked at again.
                debounce_.event(now);
                if (options_.tree)
                    queue({ root_, 0, true });
                continue;
            }
            if (head.mask & IN_IGNORED) {
                // The folder is gone (or its file system unmounted): its watch went with it. Without the
                // music folder's own watch nothing more would be seen, not even the folder coming back.
                if (head.wd == root_wd_) {
                    give_up("the folder was removed or its disk unmounted");
                    return;
                }
                watched_.erase(head.wd);
                continue;
            }
            const auto folder = watched_.find(head.wd);
            if (folder == watched_.end())
                continue;
            if (head.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                debounce_.event(now);
                continue;
            }
            debounce_.event(now);
            // A folder made or moved in is watched with its tree; one moved within the tree comes again
            // under its new path, so its sub-folders are looked at again under that path.
            if ((head.mask & IN_ISDIR) && (head.mask & (IN_CREATE | IN_MOVED_TO)) && options_.tree
                && !name.starts_with('.') && folder->second.depth < MAX_SCAN_DEPTH)
                queue({ join_path(folder->second.path, name), folder->second.depth + 1,
                    (head.mask & IN_MOVED_TO) != 0 });
        }
    }
}

FolderWatch::Poll FolderWatch::poll(std::uint64_t now)
{
    if (gave_up_) {
        if (told_)
            return Poll::Quiet;
        told_ = true;
        return Poll::GaveUp;
    }
    now_ = now;
    read_events(now);
    walk(WATCH_FOLDERS_A_POLL);
    if (gave_up_)
        return poll(now);
    return debounce_.due(now) ? Poll::Changed : Poll::Quiet;
}

} // namespace orro

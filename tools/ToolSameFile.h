#pragma once

// Whether a tool's output would be its scan file: writing it would change
// the scan. Two names are compared before anything is opened; two open files
// by what they are, also where a union mount (overlay) shows one of them
// under another device and inode.

#include <sys/types.h>

#include <string>

namespace KORV {

// Whether the two names denote one file: the same path, or two paths of one
// existing file (links included).
bool sameFileName(const std::string& first, const std::string& second);

// What an open file is: its device and inode and, for a file of an overlay
// mount, those of the layer's file that the overlay shows (the upper one, or
// the first lower one that holds it), where the system tells the layers.
class FileIdentity {
  public:
    // The identity of the file open as `fd` (any descriptor, O_PATH ones
    // too); an identity of nothing when it cannot be told.
    static FileIdentity of(int fd);
    // The identity of the file that `path` names now, looked at without
    // opening it for reading or writing; an identity of nothing when there
    // is none.
    static FileIdentity ofPath(const std::string& path);

    // Whether the two are one file, directly or through a union mount.
    bool same(const FileIdentity& other) const;

  private:
    struct Node {
        bool known = false;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Node& other) const {
            return known && other.known && device == other.device && inode == other.inode;
        }
    };
    Node own_;
    Node layer_;
};

}  // namespace KORV

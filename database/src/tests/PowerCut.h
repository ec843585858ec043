#pragma once

// A power cut for the changes of the model folders, as a disk keeps what was on it: it
// watches the file steps of every change through the commit's step hook and remembers
// what each sync made durable (a file's bytes and mode at its sync, a folder's names at
// its sync), and cuts the power just before a chosen step: no further step is made.
// restore() then writes into the folders what the disk kept. Two disks: Strict keeps
// only what was synced (names and data); NamesKept keeps every name as it stood at the
// cut (renames, creations and removals survive) but the data of a file never synced is
// lost (an empty file). The real syncs are skipped: the model keeps the durability, so
// the many cuts stay quick. The inodes seen stay open until reset, so that no new file
// takes the number of one the model remembers.

#include <string>
#include <vector>

namespace dbtest {

enum class Disk { Strict, NamesKept };

class PowerCut {
  public:
    // Watches the folders (absolute paths) from now on: what they hold now is on disk.
    // The power goes just before step `at` (from 0) of the changes; -1: not before
    // cut_now().
    static void arm(const std::vector<std::string>& folders, int at);
    // From step `from` on, every rename fails (EACCES), as on a folder that refuses them.
    static void fail_renames_from(int from);
    // The steps seen since arm.
    static int steps();
    // Whether the power went.
    static bool cut();
    // The power goes now, if it did not already.
    static void cut_now();
    // The hook is taken away; what the disk kept stays known for restore.
    static void disarm();
    // Writes into the watched folders what the disk kept at the cut (every file of the
    // folders is replaced).
    static void restore(Disk disk);
    // Forgets everything.
    static void reset();
};

inline const char* disk_name(Disk disk) {
    return disk == Disk::Strict ? "only what was synced survives"
                                : "names survive, unsynced data is lost";
}

}  // namespace dbtest

// Compiled into every program that draws dialogs: the system's font library, which Qt
// loads, keeps allocations LeakSanitizer cannot see the owner of; nothing of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

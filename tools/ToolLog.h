#pragma once

// The log file of a tool run: created, and opened without blocking, so that a
// path that cannot be opened at once (a FIFO without a reader, say) is a log
// that cannot be opened and the run goes on without it. Writes to an unopened
// log, and writes that fail, are lost; error() keeps the reason of the first
// failure, for the run to tell.
//
// The open leaves an old log as it is, so that the run can first tell that the
// open file is not its scan file; empty() then empties it. A log that cannot
// be emptied is a log that cannot be opened: its old contents stay.

#include <ostream>
#include <streambuf>
#include <string>

namespace KORV {

class ToolLog : public std::ostream {
  public:
    explicit ToolLog(const std::string& path);
    ~ToolLog() override;
    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

    bool is_open() const { return buffer_.isOpen(); }
    // The open file's descriptor; -1 when the log is not open.
    int descriptor() const { return buffer_.descriptor(); }
    // Empties an old log (see above). Called once, before the first write.
    void empty();
    // Writes what is buffered and closes the file; false when that failed.
    bool close();
    // The error number of the first failure to open, empty, write or close
    // the log; 0 while none failed.
    int error() const { return buffer_.error(); }

  private:
    // A write-through buffer over a file descriptor.
    class Buffer : public std::streambuf {
      public:
        Buffer();
        ~Buffer() override;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        bool open(const std::string& path);
        void empty();
        bool isOpen() const { return fd_ >= 0; }
        int descriptor() const { return fd_; }
        bool close();
        int error() const { return error_; }

      protected:
        int_type overflow(int_type c) override;
        int sync() override;

      private:
        bool drain();
        // Keeps `number` unless an earlier failure is kept.
        void failed(int number);

        int fd_ = -1;
        int error_ = 0;
        char data_[4096];
    };

    Buffer buffer_;
};

}  // namespace KORV

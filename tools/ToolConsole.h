#pragma once

// The console of a tool run: a stream over an open descriptor (standard
// output), written through at every flush, as the standard output stream
// is. The first failed write is kept (its error number); from then on the
// stream is bad and what is written to it is lost. The descriptor stays open.

#include <ostream>
#include <streambuf>

namespace KORV {

class ToolConsole : public std::ostream {
  public:
    explicit ToolConsole(int fd);
    ~ToolConsole() override;
    ToolConsole(const ToolConsole&) = delete;
    ToolConsole& operator=(const ToolConsole&) = delete;

    // The error number of the first failed write; 0 while none failed.
    int error() const { return buffer_.error(); }

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(int fd);
        int error() const { return error_; }

      protected:
        int_type overflow(int_type c) override;
        int sync() override;

      private:
        bool drain();

        int fd_;
        int error_ = 0;
        char data_[4096];
    };

    Buffer buffer_;
};

}  // namespace KORV

#pragma once

#include <list>
#include <string>

#include "ScanSet.h"

namespace KORV {

// A reader of scan files. Every scan set a read hands out belongs to the caller.
template <class T>
class _TransReader {
  public:
    virtual ~_TransReader() = default;

    // One new scan set holding the file's data.
    virtual _ScanSet<T>* read(const std::string& fileName) = 0;
    // Appends the file's scan sets to `scanSets`; entries already there are left alone.
    virtual void read(const std::string& fileName, std::list<_ScanSet<T>*>& scanSets) = 0;

  protected:
    _TransReader() = default;
    _TransReader(const _TransReader&) = default;
    _TransReader& operator=(const _TransReader&) = default;
};

}  // namespace KORV

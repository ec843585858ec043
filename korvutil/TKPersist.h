#pragma once

#include <atomic>

namespace KORV {

// Process-wide persistence settings of the toolkit.
class TKPersist {
  public:
    // The one instance, created on first use and never freed.
    static TKPersist* instance();

    // Format of the feature blocks the extractors write. 0 (the default): the
    // basic patch block; non-zero: the patch block also carries
    // "RefSurfaceDeviationLimit". Read at every write.
    int getExtractorFormat() const;
    void setExtractorFormat(int format);

    TKPersist(const TKPersist&) = delete;
    TKPersist& operator=(const TKPersist&) = delete;

  private:
    TKPersist() = default;

    std::atomic<int> extractorFormat_{0};
};

}  // namespace KORV

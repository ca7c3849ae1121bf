#pragma once
// The panel's pixels in shared memory: a few buffers of one size, each a QImage over a sealed
// memfd. A buffer is busy from its commit until the compositor releases it, and is neither drawn
// on nor destroyed meanwhile; one left over from an older size goes once it is released.
#include <memory>
#include <vector>

#include <QImage>
#include <QRegion>
#include <QSize>

struct wl_buffer;
struct wl_shm;

namespace linuxlayer {

class ShmBuffers {
public:
    struct Buffer {
        wl_buffer* handle = nullptr;
        QImage image;
        QRegion stale;  // what it shows that is no longer so, in logical pixels
        bool busy = false;
        bool retired = false;  // of an older size
        ShmBuffers* owner = nullptr;
        void* memory = nullptr;
        std::size_t bytes = 0;
    };

    explicit ShmBuffers(wl_shm* shm) : shm_(shm) {}
    ~ShmBuffers();
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // Every buffer must draw `area` (logical pixels) again before it is shown.
    void invalidate(const QRegion& area);
    // An idle buffer `logical` pixels in size, `scale` device pixels to each, the youngest drawn
    // one first; nullptr when memory ran out. Its image paints in logical pixels. The caller draws
    // its `stale` part, clears it, and commits it, which makes it busy.
    Buffer* idle(QSize logical, int scale);

private:
    void destroy(Buffer& buffer);

    wl_shm* shm_;
    std::vector<std::unique_ptr<Buffer>> buffers_;  // the last one drawn last
};

}  // namespace linuxlayer

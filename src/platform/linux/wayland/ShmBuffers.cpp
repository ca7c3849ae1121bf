/*
 * Keeps a small pool of pixel buffers that the program draws on and the compositor reads through
 * the same memory. idle() retires what no longer fits, then hands out a free buffer or maps a new
 * one; the release event clears busy, and invalidate() both marks areas for redrawing and sweeps
 * out retired buffers. The vector holds unique_ptrs, so a Buffer keeps its address while entries
 * move, which the listener's data pointer depends on.
 */
#include "platform/linux/wayland/ShmBuffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>

#include <wayland-client.h>

namespace linuxlayer {

namespace {

const wl_buffer_listener bufferListener = {[](void* data, wl_buffer*) {
    auto& buffer = *static_cast<ShmBuffers::Buffer*>(data);
    // Cleared first, because the sweep below passes over a busy buffer.
    buffer.busy = false;
    // The sweep deletes this very buffer, so nothing may touch it after the call.
    if (buffer.retired) buffer.owner->invalidate(QRegion());  // the retired one may go now
}};

}  // namespace

ShmBuffers::~ShmBuffers() {
    // The connection ends with us, and the compositor forgets the buffers with it.
    for (auto& buffer : buffers_) destroy(*buffer);
}

void ShmBuffers::destroy(Buffer& buffer) {
    if (buffer.handle) wl_buffer_destroy(buffer.handle);
    if (buffer.memory) munmap(buffer.memory, buffer.bytes);
}

void ShmBuffers::invalidate(const QRegion& area) {
    // An empty area adds nothing here, so a call with one only sweeps.
    for (auto& buffer : buffers_) buffer->stale += area;
    const auto gone = [this](const std::unique_ptr<Buffer>& buffer) {
        if (!buffer->retired || buffer->busy) return false;
        destroy(*buffer);
        return true;
    };
    buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(), gone), buffers_.end());
}

ShmBuffers::Buffer* ShmBuffers::idle(QSize logical, int scale) {
    // Sizes are compared in device pixels: 100 by 40 at scale 2 wants an image of 200 by 80.
    const QSize size = logical * scale;
    for (auto& buffer : buffers_)
        if (buffer->image.size() != size) buffer->retired = true;
    invalidate(QRegion());
    for (auto it = buffers_.rbegin(); it != buffers_.rend(); ++it)
        if (!(*it)->busy && !(*it)->retired) {
            // The one chosen becomes the last drawn.
            auto chosen = std::move(*it);
            // A reverse iterator's base() is one past the element it names, so the next one's base
            // is the element itself.
            buffers_.erase(std::next(it).base());
            buffers_.push_back(std::move(chosen));
            return buffers_.back().get();
        }

    if (size.isEmpty()) return nullptr;
    const int stride = size.width() * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
    const int fd = memfd_create("dictation-indicator", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0) memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // The compositor may rely on the size staying.
    fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
    auto buffer = std::make_unique<Buffer>();
    auto* pool = wl_shm_create_pool(shm_, fd, int(bytes));
    buffer->handle = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive for the compositor, and our mapping outlives the
    // descriptor, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer->memory = memory;
    buffer->bytes = bytes;
    buffer->owner = this;
    // ARGB8888 is QImage's premultiplied ARGB32 on a little-endian machine.
    buffer->image =
        QImage(static_cast<uchar*>(memory), size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied);
    buffer->image.setDevicePixelRatio(scale);
    buffer->stale = QRegion(QRect(QPoint(), logical));
    wl_buffer_add_listener(buffer->handle, &bufferListener, buffer.get());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

}  // namespace linuxlayer

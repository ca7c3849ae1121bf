#pragma once
// Positional writes of a recording file, retried until every byte is on disk.
#include <cstddef>
#include <system_error>

#include <sys/types.h>

#include "platform/Result.h"

namespace linuxlayer {

// Written when all of `size` bytes went to `offset`; `done` says how many did, also when not.
platform::Result<void, std::error_code> writeAt(int fd, const void* bytes, std::size_t size, off_t offset,
                                                std::size_t& done);

}  // namespace linuxlayer

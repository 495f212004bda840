#include "forms/gumboarena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t BlockSize = 64 * 1024;
// Gumbo's structures hold pointers and integers of at most 8 bytes.
constexpr size_t WordSize = 8;

} // namespace

GumboArena::~GumboArena() {
    for (void* block : blocks_)
        std::free(block);
    for (void* piece : large_)
        std::free(piece);
}

GumboOptions GumboArena::options() const {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboArena::allocate;
    options.deallocator = &GumboArena::deallocate;
    options.userdata = const_cast<GumboArena*>(this);
    return options;
}

void* GumboArena::allocate(void* arena, size_t size) {
    GumboArena& self = *static_cast<GumboArena*>(arena);
    size = std::max<size_t>(size, 1);
    // A type's size is a multiple of its alignment, so a piece needs no more alignment than
    // the largest power of two its size holds. Texts of odd lengths kept apart from the
    // structures leave neither padded.
    const size_t alignment = std::min(size & (~size + 1), WordSize);
    return self.take(alignment == WordSize ? self.words_ : self.bytes_, size, alignment);
}

void GumboArena::deallocate(void* arena, void* piece) {
    GumboArena& self = *static_cast<GumboArena*>(arena);
    if (!piece) return;
    for (Space* space : {&self.words_, &self.bytes_}) {
        if (piece == space->last) {
            space->next = space->last;
            space->last = nullptr;
            return;
        }
    }
    // A long text grows by doubling: each larger copy is taken before the last one is freed.
    // Looking among the latest large pieces only keeps the look short.
    const auto recent = self.large_.size() > 4 ? self.large_.end() - 4 : self.large_.begin();
    const auto found = std::find(recent, self.large_.end(), piece);
    if (found != self.large_.end()) {
        std::free(piece);
        self.large_.erase(found);
    }
}

void* GumboArena::take(Space& space, size_t size, size_t alignment) {
    const auto at = (uintptr_t(space.next) + alignment - 1) & ~uintptr_t(alignment - 1);
    if (space.next && at + size <= uintptr_t(space.end)) {
        space.next = reinterpret_cast<char*>(at + size);
        space.last = reinterpret_cast<char*>(at);
        return space.last;
    }
    // A large piece (a long text, a list of thousands of children) gets a block of its own,
    // so the current block's space is kept for the small ones.
    const bool own = size > BlockSize / 4;
    auto block = static_cast<char*>(std::malloc(own ? size : BlockSize));
    if (!block) return nullptr; // as malloc would
    (own ? large_ : blocks_).push_back(block);
    if (own) return block;
    space.next = block + size;
    space.end = block + BlockSize;
    space.last = block;
    return block;
}

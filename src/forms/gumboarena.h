#pragma once
// Memory for one Gumbo parse, taken in large blocks and given back all at once.

#include <gumbo.h>

#include <cstddef>
#include <vector>

// A parse makes about a million small allocations for a 2 MB page and frees few before the
// tree goes; malloc's headers and rounding add a fifth to the tree, and freeing the pieces
// one by one takes a fifth of the parse's time. A piece freed right after it was taken is
// used again, a large one freed while its text grows is given back; the others go when the
// arena does. The tree lives as long as the arena: never pass its output to
// gumbo_destroy_output.
class GumboArena {
  public:
    GumboArena() = default;
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena();

    // Options whose allocations come from this arena.
    GumboOptions options() const;

  private:
    // The free space of a block being filled.
    struct Space {
        char* next = nullptr;
        char* end = nullptr;
        char* last = nullptr; // the piece taken last, while it may still be given back
    };

    static void* allocate(void* arena, size_t size);
    static void deallocate(void* arena, void* piece);
    void* take(Space& space, size_t size, size_t alignment);

    std::vector<void*> blocks_;
    std::vector<void*> large_; // pieces of a block of their own, freed when Gumbo frees them
    Space words_;              // pieces whose size is a multiple of 8: nodes, vectors, attributes
    Space bytes_;              // the others, texts mostly
};

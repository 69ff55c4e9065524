// Storage for the engine's largest tables, on huge pages where the system offers them.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tilefuse {

// An allocator for tables far larger than any cache that are read at random places: on 4 kB
// pages nearly every read would also miss the address translation cache, so a large table is
// aligned to 2 MB and the system is asked to back it by huge pages. Only the whole huge pages the
// table fills are asked for: a huge page is taken whole at its first touch, so the table's last
// part stays on small pages, which cost only what the table uses of them. Smaller tables come from
// the general heap as usual.
template <typename T>
struct huge_page_allocator {
  using value_type = T;

  huge_page_allocator() = default;
  template <typename U>
  huge_page_allocator(const huge_page_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < huge_threshold)
      return static_cast<T*>(::operator new(bytes));
    const std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
    void* storage = std::aligned_alloc(huge_page, rounded);
    if (storage == nullptr)
      throw std::bad_alloc();
    // only a hint: without it the table still works
    madvise(storage, bytes / huge_page * huge_page, MADV_HUGEPAGE);
    return static_cast<T*>(storage);
  }

  void deallocate(T* storage, std::size_t n) noexcept {
    if (n * sizeof(T) < huge_threshold)
      ::operator delete(storage);
    else
      std::free(storage);
  }

  template <typename U>
  bool operator==(const huge_page_allocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr std::size_t huge_page = std::size_t{2} << 20;
  static constexpr std::size_t huge_threshold = std::size_t{4} << 20;
};

}  // namespace tilefuse

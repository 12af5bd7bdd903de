/*
 * Finds the loaded object whose PT_LOAD segments contain the function, collects the words of its
 * RELRO segment that equal the function's address, then overwrites each with the replacement. The
 * search ends before the first write, and a page is opened for writing only where the loader had
 * closed it.
 */
#include "LibraryCalls.h"

#include <cstdint>
#include <vector>

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace core {

namespace {

struct Search {
    std::uintptr_t function;
    std::uintptr_t pageSize;
    std::vector<std::uintptr_t*> slots;
    std::uintptr_t readOnlyEnd = 0;  // the loader made the segment's whole pages read-only, up to here
};

bool holds(const dl_phdr_info* info, std::uintptr_t address) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && address >= start && address < start + segment.p_memsz) {
            return true;
        }
    }
    return false;
}

// The words of the defining object's RELRO segment that hold the function's address.
int findSlots(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    if (!holds(info, search->function)) {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_GNU_RELRO) {
            continue;
        }
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // Rounded down because only whole pages are protected: with 4096-byte pages a segment
        // ending at 0x5a10 gives 0x5000, and the words from there on are still writable.
        search->readOnlyEnd = (start + segment.p_memsz) & ~(search->pageSize - 1);
        auto* word = reinterpret_cast<std::uintptr_t*>(start);
        auto* end = reinterpret_cast<std::uintptr_t*>(start + segment.p_memsz);
        for (; word < end; ++word) {
            if (*word == search->function) {
                search->slots.push_back(word);
            }
        }
    }
    // A non-zero result stops dl_iterate_phdr: only the object that defines the function is
    // searched, so slots in other libraries keep the old address.
    return 1;
}

}  // namespace

bool redirectLibraryCalls(void* function, void* replacement) {
    Search search{reinterpret_cast<std::uintptr_t>(function), std::uintptr_t(sysconf(_SC_PAGESIZE)), {}};
    dl_iterate_phdr(findSlots, &search);
    for (std::uintptr_t* slot : search.slots) {
        const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(slot) & ~(search.pageSize - 1);
        const bool readOnly = page < search.readOnlyEnd;
        if (readOnly && mprotect(reinterpret_cast<void*>(page), search.pageSize, PROT_READ | PROT_WRITE) != 0) {
            return false;
        }
        *slot = reinterpret_cast<std::uintptr_t>(replacement);
        // A page from readOnlyEnd on may also hold ordinary writable data, so it must not be made
        // read-only here.
        if (readOnly) {
            mprotect(reinterpret_cast<void*>(page), search.pageSize, PROT_READ);
        }
    }
    return !search.slots.empty();
}

}  // namespace core

// Multi-key record table.
//
// Each key has its own array of bucket heads; a head is an entry itself, so
// the first record of a bucket lives in the head and later ones are chained
// behind it through `link`. A record is allocated once, owned by its key-1
// entry and shared by the entries of the other keys. Key-1 entries are also
// chained through `next` in insertion order.
//
// Behind the tab_size heads of a key the same allocation holds tab_size
// hidden entries whose `link` is the last entry of the bucket's chain, so
// that a record is filed at the end of its chain at once: records sharing
// a key (stations without a WMO number, a station listed many times) are
// entered in linear time.
#include "foundation/table.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kHashMod = 35177;
constexpr int kMaxKeys = 4;

uint64_t hash_text(const char* key)
{
    uint64_t h = 0;
    if (!key) return 0;
    for (const char* p = key; *p; ++p) {
        // Each byte counts as a signed value; a negative one is added as its
        // 64-bit two's complement, the sum wrapping in unsigned arithmetic.
        int64_t c = static_cast<signed char>(*p);
        h = (h * 257u + static_cast<uint64_t>(c)) % kHashMod;
    }
    return h;
}

char* copy_text(const char* s)
{
    size_t n = std::strlen(s) + 1;
    char* out = static_cast<char*>(std::malloc(n));
    if (out) std::memcpy(out, s, n);
    return out;
}

bool usable(const TAB_table* tab)
{
    return tab && tab->tab_size > 0 && tab->numkey >= 1 && tab->numkey <= kMaxKeys;
}

// The entry of a chain that holds `key`, starting at the bucket head.
TAB_entry* bucket_head(TAB_table* tab, int keyidx, const char* key)
{
    TAB_entry* heads = tab->table[keyidx];
    if (!heads) return nullptr;
    return &heads[TAB_key(tab, key)];
}

// The hidden entry that holds the last entry of the chain of `head`.
TAB_entry* chain_end(TAB_table* tab, TAB_entry* head) { return head + tab->tab_size; }

}  // namespace

int TAB_key(TAB_table* tab, const char* key)
{
    uint64_t h = hash_text(key);
    if (!tab || tab->tab_size <= 0) return static_cast<int>(h);
    return static_cast<int>(h % static_cast<uint64_t>(tab->tab_size));
}

int TAB_init(TAB_table* tab)
{
    if (!tab) return -1;
    // An initialised table is an empty one with no buckets: searches and
    // walks find nothing and TAB_clear has nothing to free.
    tab->tab_size = 0;
    tab->data_size = 0;
    tab->data_ptr = nullptr;
    tab->head_ptr = nullptr;
    tab->last_ptr = nullptr;
    tab->num_entry = 0;
    tab->numkey = 0;
    for (TAB_entry*& t : tab->table) t = nullptr;
    return 0;
}

int TAB_create(TAB_table* tab, int tsize, int dsize, int nkey)
{
    if (!tab) return -1;
    TAB_init(tab);
    if (tsize < 1 || dsize < 0 || nkey < 1 || nkey > kMaxKeys) return -1;

    for (int i = 0; i < nkey; ++i) {
        // calloc gives every head a NULL key, link and next (and every
        // chain its end: none yet).
        tab->table[i] = static_cast<TAB_entry*>(std::calloc(2 * static_cast<size_t>(tsize), sizeof(TAB_entry)));
        if (!tab->table[i]) {
            for (int j = 0; j < i; ++j) {
                std::free(tab->table[j]);
                tab->table[j] = nullptr;
            }
            return -1;
        }
    }
    tab->tab_size = tsize;
    tab->data_size = dsize;
    tab->numkey = nkey;
    return 0;
}

int TAB_enter(TAB_table* tab, const char* data, ...)
{
    if (!usable(tab) || !data) return -1;
    const int nkey = tab->numkey;

    const char* keys[kMaxKeys] = {};
    va_list ap;
    va_start(ap, data);
    for (int i = 0; i < nkey; ++i) keys[i] = va_arg(ap, const char*);
    va_end(ap);
    for (int i = 0; i < nkey; ++i)
        if (!keys[i]) return -1;

    // Allocate everything first so that a failure leaves the table as it was.
    TAB_entry* slot[kMaxKeys] = {};      // where each key's entry goes
    TAB_entry* fresh[kMaxKeys] = {};     // chain entries allocated here
    TAB_entry* tail[kMaxKeys] = {};      // entry to link a fresh one behind
    TAB_entry* head[kMaxKeys] = {};      // the bucket head of that chain
    char* keycopy[kMaxKeys] = {};
    char* record = nullptr;
    bool failed = false;

    for (int i = 0; i < nkey && !failed; ++i) {
        TAB_entry* e = bucket_head(tab, i, keys[i]);
        if (!e) {
            failed = true;
            break;
        }
        if (!e->key) {
            slot[i] = e;
        } else {
            head[i] = e;
            if (TAB_entry* end = chain_end(tab, e)->link) e = end;
            fresh[i] = static_cast<TAB_entry*>(std::calloc(1, sizeof(TAB_entry)));
            if (!fresh[i]) failed = true;
            slot[i] = fresh[i];
            tail[i] = e;
        }
        if (!failed) {
            keycopy[i] = copy_text(keys[i]);
            if (!keycopy[i]) failed = true;
        }
    }
    if (!failed) {
        record = static_cast<char*>(std::malloc(tab->data_size > 0 ? static_cast<size_t>(tab->data_size) : 1));
        if (!record) failed = true;
    }
    if (failed) {
        for (int i = 0; i < nkey; ++i) {
            std::free(fresh[i]);
            std::free(keycopy[i]);
        }
        std::free(record);
        return -1;
    }

    if (tab->data_size > 0) std::memcpy(record, data, static_cast<size_t>(tab->data_size));
    for (int i = 0; i < nkey; ++i) {
        TAB_entry* e = slot[i];
        e->key = keycopy[i];
        e->data = record;
        e->link = nullptr;
        e->next = nullptr;
        if (tail[i]) {
            tail[i]->link = e;
            chain_end(tab, head[i])->link = e;
        }
    }

    TAB_entry* first = slot[0];
    if (!tab->head_ptr)
        tab->head_ptr = first;
    else
        tab->last_ptr->next = first;
    tab->last_ptr = first;
    tab->num_entry++;
    return 0;
}

char* TAB_search(TAB_table* tab, int keynum, const char* key)
{
    if (!usable(tab) || !key || keynum < 1 || keynum > tab->numkey) return nullptr;
    for (TAB_entry* e = bucket_head(tab, keynum - 1, key); e && e->key; e = e->link)
        if (std::strcmp(e->key, key) == 0) return e->data;
    return nullptr;
}

int TAB_searches(TAB_table* tab, int keynum, const char* key, char** ptrs, int max)
{
    if (!usable(tab) || !key || !ptrs || keynum < 1 || keynum > tab->numkey) return 0;
    int n = 0;
    for (TAB_entry* e = bucket_head(tab, keynum - 1, key); e && e->key && n < max; e = e->link)
        if (std::strcmp(e->key, key) == 0) ptrs[n++] = e->data;
    return n;
}

int TAB_first(TAB_table* tab)
{
    if (!tab) return -1;
    tab->data_ptr = tab->head_ptr;
    return 0;
}

char* TAB_next(TAB_table* tab)
{
    if (!tab || tab->tab_size <= 0 || !tab->data_ptr) return nullptr;
    TAB_entry* e = tab->data_ptr;
    tab->data_ptr = e->next;
    return e->data;
}

int TAB_clear(TAB_table* tab)
{
    if (!tab) return -1;
    for (int i = 0; i < kMaxKeys; ++i) {
        TAB_entry* heads = tab->table[i];
        if (!heads) continue;
        if (i < tab->numkey) {
            for (int b = 0; b < tab->tab_size; ++b) {
                TAB_entry* head = &heads[b];
                std::free(head->key);
                if (i == 0) std::free(head->data);
                TAB_entry* e = head->link;
                while (e) {
                    TAB_entry* nx = e->link;
                    std::free(e->key);
                    if (i == 0) std::free(e->data);
                    std::free(e);
                    e = nx;
                }
            }
        }
        std::free(heads);
        tab->table[i] = nullptr;
    }
    // Leave an empty table that searches and walks safely find nothing in;
    // it must be created again before records are entered.
    TAB_init(tab);
    return 0;
}

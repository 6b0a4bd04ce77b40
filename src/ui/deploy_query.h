/* The call contract of the product's deploy library: its one export,
 *
 *   int __cdecl RegisterDeployEx(DeployQueryRequest*, DeployQueryResponse*);
 *
 * non-zero on success. Plain C, shared by the launcher and the library that
 * stands in for the product's in tests. */
#ifndef QUOR_UI_DEPLOY_QUERY_H_
#define QUOR_UI_DEPLOY_QUERY_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 44 bytes: eleven little-endian words. Exactly one of the four query flags
 * is 1. */
typedef struct DeployQueryRequest {
  uint32_t size;           /* 44 */
  uint32_t constant4;      /* 4 */
  uint32_t reserved[3];    /* 0 */
  uint32_t constant2;      /* 2 */
  uint32_t queryStatus;    /* query 1: the user's web-content status */
  uint32_t queryDecisions; /* query 2: remembered security decisions exist */
  uint32_t clearDecisions; /* query 3: clear them */
  uint32_t resetDecisions; /* query 4: reset them */
  uint32_t days;           /* age limit for queries 2 and 3 (30); else 0 */
} DeployQueryRequest;

/* One result entry: the answer is the signed word at offset 28 (1 yes or
 * done, 0 no or not found, -1 an error inside the library). */
typedef struct DeployQueryResult {
  uint32_t unused[7];
  int32_t answer;
} DeployQueryResult;

/* 16 bytes in a 32-bit process (the pointer at offset 12); in a 64-bit
 * process the pointer is 8 bytes at offset 16 and the record 24 bytes. */
typedef struct DeployQueryResponse {
  uint32_t zero1;             /* 0 */
  uint32_t count;             /* 1: entries in `results` */
  uint32_t zero2;             /* 0 */
  DeployQueryResult* results; /* zero-filled by the caller */
} DeployQueryResponse;

typedef int(__cdecl* RegisterDeployExFn)(DeployQueryRequest*, DeployQueryResponse*);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(DeployQueryRequest) == 44, "the request is 44 bytes");
static_assert(sizeof(DeployQueryResult) == 32, "a result entry is 32 bytes");
static_assert(sizeof(DeployQueryResponse) == (sizeof(void*) == 4 ? 16 : 24),
              "the response is 16 bytes in a 32-bit process, 24 in a 64-bit one");
#endif

#endif /* QUOR_UI_DEPLOY_QUERY_H_ */

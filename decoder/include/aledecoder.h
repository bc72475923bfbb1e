/* The ALE decoder library's C interface, shared by the library and the app.
 * Every integer is int64_t. All calls come from one thread of the caller,
 * never at the same time; none blocks for more than a few milliseconds. */
#ifndef ALEDECODER_H
#define ALEDECODER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ALEDEC_EXPORT __attribute__((visibility("default")))
#else
#define ALEDEC_EXPORT
#endif

/* Debug output switch (1 on); returns 0. */
ALEDEC_EXPORT int64_t set_debug_build(int64_t on);
/* (1, debug decodes 0/1, tone type 0..5); applies from the next block; returns 0. */
ALEDEC_EXPORT int64_t ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType);
/* (thread count 1..20, priority -1..1, 0); returns 0. */
ALEDEC_EXPORT int64_t ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved);
/* Starts a recording: the channel list (doubles ended by 0.0) and the parameters are copied. */
ALEDEC_EXPORT int64_t my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz,
                                                  const double *channels, int64_t fftLength,
                                                  int64_t windowType, double usableBandwidth,
                                                  double startTime);
/* Hands over one second of interleaved I/Q samples (copied); returns 0. */
ALEDEC_EXPORT int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample,
                                              int64_t sampleRate);
/* 1 when ready for the next block, 0 while a block is being processed. */
ALEDEC_EXPORT int64_t IsReadDataThreadFinished(void);
/* Copies whole decode lines (27 characters and a CR each), oldest first, up to
 * the capacity; returns the bytes written (0 = nothing). */
ALEDEC_EXPORT int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved);
/* Ends the recording: cancels work and drops undelivered lines; returns 0. */
ALEDEC_EXPORT int64_t ale_hrw_file_done(int64_t reserved);

#ifdef __cplusplus
}
#endif

#endif

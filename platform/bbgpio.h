// GPIO and ADC access of the platform. Host: the board root's
// /sys/class/gpio/gpio<N>/{direction,value} files; every line driven is
// journaled.
#pragma once

struct BbGpio;
struct BbAdc;

// Handle of GPIO line n, or null when the line does not exist.
BbGpio* bbGpioInit(int n);
// dir 1: output driven to value; dir 0: input. Returns 1, or -1.
int bbGpioDirection(BbGpio* gpio, int dir, int value);
// Returns 1, or -1.
int bbGpioSetValue(BbGpio* gpio, int value);
// 0 or 1 (any value other than '0' reads as 1); -1 when unreadable.
int bbGpioGetValue(BbGpio* gpio);
void bbGpioDeinit(BbGpio* gpio);

// Handle of ADC channel ch; the drivers read the channel's file themselves.
BbAdc* bbAdcInit(int ch);
void bbAdcDeinit(BbAdc* adc);

// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Ebrel02 part writes or reads.
#ifndef EBREL02_H
#define EBREL02_H

// ---- core registers ----------------------------------------------------------------------
sfr SP       = 0x81;
sfr DPL      = 0x82;
sfr DPH      = 0x83;
sfr PCON     = 0x87;
sfr PSW      = 0xD0;
sfr ACC      = 0xE0;
sfr B        = 0xF0;
sfr P0       = 0x80;
sfr P1       = 0x90;
sfr IE       = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO     = 0x84;
sfr P0PU     = 0x85;
sfr P0OD     = 0x86;
sfr P0DBL    = 0x88;
sfr P1IO     = 0x89;
sfr P1PU     = 0x8A;
sfr P1OD     = 0x8B;
sfr P0FSR    = 0x8C;
sfr OSCCR    = 0x8D;
sfr SCCR     = 0x8E;
sfr BITCR    = 0x8F;
sfr IE1      = 0x91;
sfr IE2      = 0x92;
sfr IE3      = 0x93;
sfr EIPOL0   = 0x94;
sfr EIPOL1   = 0x95;
sfr PWM0DR   = 0x96;
sfr PWM1DR   = 0x97;
sfr PWMCR    = 0x98;
sfr T0CR     = 0x99;
sfr T0DR     = 0x9A;
sfr WDTDR    = 0x9B;
sfr WDTCR    = 0x9C;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif

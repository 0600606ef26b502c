// Brenlo sample register header for Tavel04: sample data, not a vendor file; the addresses are
// placeholders. Keil C51 syntax.
#ifndef TAVEL04_H
#define TAVEL04_H

// ---- core registers ----------------------------------------------------------------------
sfr P0       = 0x80;
sfr SP       = 0x81;
sfr DPL      = 0x82;
sfr DPH      = 0x83;
sfr PCON     = 0x87;
sfr P1       = 0x90;
sfr P2       = 0xA0;
sfr IE       = 0xA8;
sfr PSW      = 0xD0;
sfr ACC      = 0xE0;
sfr B        = 0xF0;
// This overlays DPL and DPH instead of adding a register: an sfr16 takes the lower address for its
// low byte, so DPTR = 0x1234 leaves 0x34 in DPL and 0x12 in DPH. Compiled code also loads DPTR for
// xdata and code memory access, so a value left here does not survive such statements.
sfr16 DPTR  = 0x82;

// ---- port control (placeholders) -----------------------------------------------------------
sfr P0IO     = 0x84;
sfr P0PU     = 0x85;
sfr P0OD     = 0x86;
sfr P0DB     = 0x89;
sfr P1IO     = 0x8A;
sfr P1PU     = 0x8B;
sfr P1OD     = 0x8C;
sfr P1DB     = 0x8D;
sfr P2IO     = 0x8E;
sfr P2PU     = 0x8F;
sfr P2OD     = 0x91;
sfr P2DB     = 0x92;
sfr PSR0     = 0x93;
sfr PSR1     = 0x94;

// ---- clock ---------------------------------------------------------------------------------
sfr SCCR     = 0x95;

// ---- interrupt enables ---------------------------------------------------------------------
sfr IE1      = 0x96;
sfr IE2      = 0x97;

// ---- A/D converter -------------------------------------------------------------------------
sfr ADCM     = 0x99;
sfr ADCM2    = 0x9A;
sfr ADCRH    = 0x9B;
sfr ADCRL    = 0x9C;

// ---- external interrupts -------------------------------------------------------------------
sfr XINT_EDGE= 0x9D;
sfr XINT_EN  = 0x9E;

// ---- I2C interface -------------------------------------------------------------------------
sfr I2CMR    = 0x9F;
sfr I2CSAR   = 0xA1;
sfr I2CSCLLR = 0xA2;
sfr I2CSCLHR = 0xA3;

// ---- timers --------------------------------------------------------------------------------
sfr T0MR     = 0xA4;
sfr T0RH     = 0xA5;
sfr T0RL     = 0xA6;
sfr T1MR     = 0xA7;
sfr T1R      = 0xA9;
sfr T2MR     = 0xAA;
sfr T2R      = 0xAB;
sfr T3MR     = 0xAC;
sfr T3R      = 0xAD;

// ---- watchdog timer and watch timer --------------------------------------------------------
sfr WDTMR    = 0xAE;
sfr WDTR     = 0xAF;
sfr WTMR     = 0xB1;
sfr WTR      = 0xB2;

// ---- bits ------------------------------------------------------------------------------
sbit P00    = P0^0;
// In an sbit declaration ^ selects a bit position and is not an exclusive or. The bit address is
// the port address plus the position, so P01 is 0x81, which is separate from SP although the
// number is the same.
sbit P01    = P0^1;
sbit P02    = P0^2;
sbit P03    = P0^3;
sbit P04    = P0^4;
sbit P05    = P0^5;
sbit P06    = P0^6;
sbit P07    = P0^7;
sbit P10    = P1^0;
sbit P11    = P1^1;
sbit P12    = P1^2;
sbit P13    = P1^3;
sbit P14    = P1^4;
sbit P15    = P1^5;
sbit P16    = P1^6;
sbit P17    = P1^7;
// Bits 0xA0 to 0xA7 follow from P2 at 0xA0; moving P2 to an address not divisible by 8 would make
// these eight lines fail to compile.
sbit P20    = P2^0;
sbit P21    = P2^1;
sbit P22    = P2^2;
sbit P23    = P2^3;
sbit P24    = P2^4;
sbit P25    = P2^5;
sbit P26    = P2^6;
sbit P27    = P2^7;
// Bit address 0xA8 + 7 = 0xAF.
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// With a constant, this compiles to one bit instruction, so no interrupt can fall between reading
// and writing IE.
#define sei()   EA = 1

#endif

// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of Rusko01 writes or reads.
#ifndef RUSKO01_H
#define RUSKO01_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr P0        = 0x80;
sfr SP        = 0x81;
sfr DPL       = 0x82;
sfr DPH       = 0x83;
sfr PCON      = 0x87;
sfr P1        = 0x90;
sfr P2        = 0xA0;
sfr IE        = 0xA8;
sfr P3        = 0xB0;
sfr PSW       = 0xD0;
sfr ACC       = 0xE0;
sfr B         = 0xF0;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO      = 0x84;
sfr P0PU      = 0x85;
sfr P0BPC     = 0x86;
// Port 0 has no OD name, unlike ports 1 to 5, so its group has three entries and this one starts
// after the gap left for PCON at 0x87.
sfr P1IO      = 0x88;
sfr P1PU      = 0x89;
sfr P1BPC     = 0x8A;
sfr P1OD      = 0x8B;
sfr P2IO      = 0x8C;
sfr P2PU      = 0x8D;
sfr P2BPC     = 0x8E;
sfr P2OD      = 0x8F;
sfr P3IO      = 0x91;
sfr P3PU      = 0x92;
sfr P3BPC     = 0x93;
sfr P3OD      = 0x94;
sfr P4        = 0x95;
sfr P4IO      = 0x96;
sfr P4PU      = 0x97;
sfr P4BPC     = 0x98;
sfr P4OD      = 0x99;
// P4 at 0x95 and P5 at 0x9A are declared among the peripherals, and neither address divides by 8.
// Pin names by sbit are possible for P0 to P3 only.
sfr P5        = 0x9A;
sfr P5IO      = 0x9B;
sfr P5PU      = 0x9C;
sfr P5BPC     = 0x9D;
sfr P5OD      = 0x9E;
sfr P0PC      = 0x9F;
sfr IE1       = 0xA1;
sfr IE2       = 0xA2;
sfr IE3       = 0xA3;
sfr SCCR      = 0xA4;
sfr BCCR      = 0xA5;
sfr EIEDGE    = 0xA6;
sfr EIPOLA    = 0xA7;
sfr EIFLAG    = 0xA9;
sfr EIENAB    = 0xAA;
sfr SMRR0     = 0xAB;
sfr SMRR1     = 0xAC;
sfr SRLC0     = 0xAD;
sfr SRLC1     = 0xAE;
sfr CFRH      = 0xAF;
// P3 at 0xB0 lies between the two halves, so CFRH and CFRL can't be merged into one sfr16.
sfr CFRL      = 0xB1;
sfr RMR       = 0xB2;
sfr T0CR      = 0xB3;
sfr T0DR      = 0xB4;
sfr T1CR      = 0xB5;
sfr T1DR      = 0xB6;
sfr PWM1HR    = 0xB7;
sfr PWM1PR    = 0xB8;
sfr PWM1DR    = 0xB9;
sfr T2CR      = 0xBA;
sfr T2DRH     = 0xBB;
sfr T2DRL     = 0xBC;
sfr T3CR      = 0xBD;
sfr T3CR2     = 0xBE;
// The byte order differs between timers: T3DRL comes before T3DRH, while T2DRH comes before T2DRL.
// Copying a T2 address pattern to T3 would swap the halves of a value such as 0x01F4.
sfr T3DRL     = 0xBF;
sfr T3DRH     = 0xC0;
sfr PWM3PRL   = 0xC1;
sfr PWM3PRH   = 0xC2;
sfr PWM3DRL   = 0xC3;
sfr PWM3DRH   = 0xC4;
sfr UCTRL1    = 0xC5;
sfr UCTRL2    = 0xC6;
sfr UCTRL3    = 0xC7;
sfr UBAUD     = 0xC8;
sfr USTAT     = 0xC9;
sfr UDATA     = 0xCA;
sfr WDTR      = 0xCB;
sfr WDTMR     = 0xCC;

// ---- bits --------------------------------------------------------------------------------
sbit EA        = IE^7;

// ---- interrupt enable helpers used by the generated main() ------------------------------
#define cli()   EA = 0
// The parentheses are part of the macro: a bare sei; is not expanded and stays an undeclared
// identifier.
#define sei()   EA = 1

#endif

// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Grenal01 part writes or reads.
#ifndef GRENAL01_H
#define GRENAL01_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr IE1     = 0x84;
// IE1 to IE3 are bytes of their own. cli() and sei() touch only bit 7 of IE, so the enables held
// here keep their values across both macros.
sfr IE2     = 0x85;
sfr IE3     = 0x86;
sfr P0IO    = 0x88;
sfr P0PU    = 0x89;
sfr P0OD    = 0x8A;
sfr P0DB    = 0x8B;
sfr P1IO    = 0x8C;
sfr P1PU    = 0x8D;
sfr P1OD    = 0x8E;
sfr P1DB    = 0x8F;
sfr P2IO    = 0x91;
sfr P2PU    = 0x92;
sfr P2OD    = 0x93;
sfr P2DB    = 0x94;
sfr P3IO    = 0x95;
sfr P3PU    = 0x96;
sfr P3OD    = 0x97;
sfr P3DB    = 0x98;
sfr PSR0    = 0x99;
sfr PSR1    = 0x9A;
sfr PSR2    = 0x9B;
sfr PCI0    = 0x9C;
sfr BCCR    = 0x9D;
sfr SCCR    = 0x9E;
sfr ACCSR   = 0x9F;
sfr ADCM    = 0xA1;
sfr ADCM2   = 0xA2;
sfr ADCRH   = 0xA3;
sfr ADCRL   = 0xA4;
sfr BUZCR   = 0xA5;
sfr BUZDR   = 0xA6;
sfr EIEDGE  = 0xA7;
sfr EIPOLA  = 0xA9;
sfr EIBOTH  = 0xAA;
sfr EIFLAG  = 0xAB;
sfr EIENAB  = 0xAC;
sfr I2CSCLLR= 0xAD;
sfr I2CSCLHR= 0xAE;
sfr I2CSAR  = 0xAF;
sfr I2CSAR1 = 0xB1;
sfr I2CMR   = 0xB2;
sfr SPICR   = 0xB3;
sfr SPISR   = 0xB4;
sfr T0CR    = 0xB5;
// For timers 0 to 3 the control and data registers alternate, TnCR at 0xB5 + 2n and TnDR at 0xB6 +
// 2n, so T3DR is 0xBC. Timer 4 breaks the pattern and starts at 0xD1.
sfr T0DR    = 0xB6;
sfr T1CR    = 0xB7;
sfr T1DR    = 0xB8;
sfr T2CR    = 0xB9;
sfr T2DR    = 0xBA;
sfr T3CR    = 0xBB;
sfr T3DR    = 0xBC;
sfr T1PCR   = 0xBD;
sfr T1PCR2  = 0xBE;
sfr T1PCR3  = 0xBF;
sfr T1PPRH  = 0xC0;
// The high byte has the lower address here. The C51 sfr16 type expects the low byte first, so the
// value must be split by hand: 0x1234 goes in as 0x12 to T1PPRH and 0x34 to T1PPRL.
sfr T1PPRL  = 0xC1;
sfr T1ADRH  = 0xC2;
sfr T1ADRL  = 0xC3;
sfr T1BDRH  = 0xC4;
sfr T1BDRL  = 0xC5;
sfr T1CDRH  = 0xC6;
sfr T1CDRL  = 0xC7;
sfr T1DLYA  = 0xC8;
sfr T1DLYB  = 0xC9;
sfr T1DLYC  = 0xCA;
sfr T1IMSK  = 0xCB;
sfr T1ISR   = 0xCC;
sfr T3PWHR  = 0xCD;
sfr T3PPR   = 0xCE;
sfr T3PDR   = 0xCF;
sfr T4CR    = 0xD1;
sfr T4HDR   = 0xD2;
sfr T4LDR   = 0xD3;
sfr UCTRL01 = 0xD4;
sfr UCTRL02 = 0xD5;
sfr UCTRL03 = 0xD6;
sfr UBAUD0  = 0xD7;
sfr USTAT0  = 0xD8;
sfr UDATA0  = 0xD9;
// The second UART set repeats the order of the first, six addresses higher: UCTRL01 at 0xD4
// becomes UCTRL11 at 0xDA, and UDATA0 at 0xD9 becomes UDATA1 at 0xDF.
sfr UCTRL11 = 0xDA;
sfr UCTRL12 = 0xDB;
sfr UCTRL13 = 0xDC;
sfr UBAUD1  = 0xDD;
sfr USTAT1  = 0xDE;
sfr UDATA1  = 0xDF;
sfr WDTCR   = 0xE1;
sfr WDTC    = 0xE2;
sfr WTMR    = 0xE3;
sfr WTR     = 0xE4;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// The macro has no semicolon of its own; the caller supplies it, which keeps sei(); usable as a
// single statement in an if/else.
#define sei()   EA = 1

// ---- intrinsics used by the generated clock change ------------------------------------------
#ifndef _nop_
extern void _nop_(void);
#endif

#endif

// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Cumbar03 part writes or reads.
#ifndef CUMBAR03_H
#define CUMBAR03_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
// An sfr line only ties a name to a fixed address and reserves no storage, so a mistyped value
// still compiles. DPL and DPH stay adjacent, low byte first, because the 8051 uses the two
// together as DPTR.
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
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P2IO    = 0x86;
// 0x87 is left out of the upward run because PCON holds it. Further down 0x90, 0xA0, 0xA8, 0xB0
// and 0xD0 are passed over in the same way for P1, P2, IE, P3 and PSW.
sfr P3IO    = 0x88;
sfr P0PU    = 0x89;
sfr P1PU    = 0x8A;
sfr P2PU    = 0x8B;
sfr P3PU    = 0x8C;
// Port 0 has no open drain name in this header, so source shared with Cumbar04 that writes P0OD
// will not compile here.
sfr P1OD    = 0x8D;
sfr P2OD    = 0x8E;
sfr P3OD    = 0x8F;
sfr P0BPC   = 0x91;
sfr P1BPC   = 0x92;
sfr P2BPC   = 0x93;
sfr P3BPC   = 0x94;
sfr PSR0    = 0x95;
sfr P0PC    = 0x96;
sfr IE1     = 0x97;
sfr IE2     = 0x98;
sfr IE3     = 0x99;
sfr SCCR    = 0x9A;
sfr BCCR    = 0x9B;
sfr BODR    = 0x9C;
sfr EIEDGE  = 0x9D;
sfr EIPOLA  = 0x9E;
sfr EIFLAG  = 0x9F;
sfr EIENAB  = 0xA1;
sfr I2CSCLLR= 0xA2;
sfr I2CSCLHR= 0xA3;
sfr I2CSAR  = 0xA4;
sfr I2CSAR1 = 0xA5;
sfr I2CMR   = 0xA6;
sfr IRCC0   = 0xA7;
sfr IRCC1   = 0xA9;
sfr IRCC2   = 0xAA;
sfr SMRR0   = 0xAB;
sfr SMRR1   = 0xAC;
sfr SRLC0   = 0xAD;
sfr SRLC1   = 0xAE;
sfr KITSR   = 0xAF;
sfr CFRH    = 0xB1;
sfr CFRL    = 0xB2;
sfr RMR     = 0xB3;
sfr T0CR    = 0xB4;
sfr T1CR    = 0xB5;
sfr T0DR    = 0xB6;
sfr T1DR    = 0xB7;
sfr PWM1HR  = 0xB8;
sfr PWM1PR  = 0xB9;
sfr PWM1DR  = 0xBA;
sfr T2CR    = 0xBB;
sfr T2DRL   = 0xBC;
sfr T2DRH   = 0xBD;
sfr T3CR    = 0xBE;
sfr T3DRL   = 0xBF;
sfr T3DRH   = 0xC0;
sfr PWM3PRL = 0xC1;
sfr PWM3PRH = 0xC2;
sfr PWM3DRL = 0xC3;
sfr PWM3DRH = 0xC4;
sfr T3CR2   = 0xC5;
sfr UCTRL01 = 0xC6;
sfr UCTRL02 = 0xC7;
sfr UCTRL03 = 0xC8;
sfr UBAUD0  = 0xC9;
sfr USTAT0  = 0xCA;
sfr UDATA0  = 0xCB;
// Second set, in the same order as the first but not at a constant distance: UCTRL11 is 6 above
// UCTRL01, while USTAT1 is 7 above USTAT0 because 0xD0 belongs to PSW.
sfr UCTRL11 = 0xCC;
sfr UCTRL12 = 0xCD;
sfr UCTRL13 = 0xCE;
sfr UBAUD1  = 0xCF;
sfr USTAT1  = 0xD1;
sfr UDATA1  = 0xD2;
sfr WDTR    = 0xD3;
sfr WDTMR   = 0xD4;
sfr WTDRH   = 0xD5;
sfr WTDR1   = 0xD6;
sfr WTDR0   = 0xD7;
sfr WTMR    = 0xD8;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif

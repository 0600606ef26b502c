// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Lumbra02 part writes or reads.
#ifndef LUMBRA02_H
#define LUMBRA02_H

#include <intrins.h>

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
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P1IO    = 0x88;
sfr P1PU    = 0x89;
sfr P1OD    = 0x8A;
sfr P2IO    = 0x8B;
sfr P2PU    = 0x8C;
sfr P2OD    = 0x8D;
sfr P3IO    = 0x8E;
sfr P3PU    = 0x8F;
sfr P3OD    = 0x91;
// P2 and P3 take 0x92 and 0x93, next to P1 at 0x90 but outside the bit-addressable set, so sbit
// works for pins of P0 and P1 and not for these two.
sfr P2      = 0x92;
sfr P3      = 0x93;
sfr PMISC0  = 0x94;
sfr PMISC1  = 0x95;
sfr PMISC2  = 0x96;
sfr PMISC3  = 0x97;
sfr P0PC    = 0x98;
sfr IE1     = 0x99;
sfr IE2     = 0x9A;
sfr IE3     = 0x9B;
sfr SCCR    = 0x9C;
sfr BCCR    = 0x9D;
sfr BODR    = 0x9E;
sfr EIPS0   = 0x9F;
// Uses 0xA0, the usual P2 address, just as I2CMR below uses 0xB0, the usual P3 address. Port lines
// copied from a standard 8051 header would collide with both.
sfr EIPS1   = 0xA0;
sfr EIPS2   = 0xA1;
sfr EIPS3   = 0xA2;
sfr EIPS4   = 0xA3;
sfr EIPS5   = 0xA4;
sfr EIEDGE0 = 0xA5;
sfr EIEDGE1 = 0xA6;
sfr EIPOLA  = 0xA7;
sfr EIFLAG  = 0xA9;
sfr EIENAB  = 0xAA;
sfr I2CSCLLR = 0xAB;
sfr I2CSCLHR = 0xAC;
sfr I2CSAR  = 0xAD;
sfr I2CSAR1 = 0xAE;
sfr I2CCR1  = 0xAF;
sfr I2CMR   = 0xB0;
sfr IRCC0   = 0xB1;
sfr IRCC1   = 0xB2;
sfr IRCC2   = 0xB3;
sfr IRCC3   = 0xB4;
sfr SMRR0   = 0xB5;
sfr SMRR1   = 0xB6;
sfr SRLC0   = 0xB7;
sfr SRLC1   = 0xB8;
sfr KITSR   = 0xB9;
sfr TK_CTRL = 0xBA;
sfr P0STR   = 0xBB;
sfr P1STR   = 0xBC;
sfr CFRH    = 0xBD;
sfr CFRL    = 0xBE;
sfr RMR     = 0xBF;
sfr T0CR    = 0xC0;
sfr T0DR    = 0xC1;
sfr T1CR    = 0xC2;
sfr T1DR    = 0xC3;
sfr PWM1HR  = 0xC4;
sfr PWM1PR  = 0xC5;
sfr PWM1DR  = 0xC6;
sfr T2CR    = 0xC7;
sfr T2DRL   = 0xC8;
// The same names as in the Lumbra01 header stand for other addresses here, T2DRH being 0xC9
// instead of 0xC5. The address is fixed at compile time, so code must be rebuilt with the header
// of its own part.
sfr T2DRH   = 0xC9;
sfr T3CR    = 0xCA;
sfr T3DRL   = 0xCB;
sfr T3DRH   = 0xCC;
sfr PWM3PRL = 0xCD;
sfr PWM3PRH = 0xCE;
sfr PWM3DRL = 0xCF;
// The low byte is at 0xCF and this one at 0xD1, with PSW between them. An sfr16 needs two adjacent
// addresses and cannot cover this pair.
sfr PWM3DRH = 0xD1;
sfr T3CR2   = 0xD2;
sfr UCTRL01 = 0xD3;
sfr UCTRL02 = 0xD4;
sfr UCTRL03 = 0xD5;
sfr UCTRL04 = 0xD6;
sfr UBAUD0  = 0xD7;
sfr USTAT0  = 0xD8;
sfr UDATA0  = 0xD9;
sfr WDTR    = 0xDA;
sfr WDTCR   = 0xDB;
sfr WDTMR   = 0xDC;
sfr WTDRH   = 0xDD;
sfr WTDR1   = 0xDE;
sfr WTDR0   = 0xDF;
// The list jumps from 0xDF to 0xE1 because ACC holds 0xE0.
sfr WTMR    = 0xE1;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Does not restore an earlier state: if EA was already 0 before the matching cli(), it is 1
// afterwards.
#define sei()   EA = 1

#endif

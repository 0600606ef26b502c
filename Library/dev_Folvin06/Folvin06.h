// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Folvin06 part writes or reads.
#ifndef FOLVIN06_H
#define FOLVIN06_H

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
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P0DB    = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P1DB    = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P2DB    = 0x91;
sfr PSR2    = 0x92;
sfr PSR3    = 0x93;
sfr PCI     = 0x94;
sfr IE1     = 0x95;
sfr IE2     = 0x96;
sfr IE3     = 0x97;
sfr SCCR    = 0x98;
sfr ADCM    = 0x99;
sfr ADCM1   = 0x9A;
sfr ADCRH   = 0x9B;
sfr ADCRL   = 0x9C;
sfr BCCR    = 0x9D;
sfr BODR    = 0x9E;
// The CI and EI groups have the same five endings in the same order, and one wrong letter still
// compiles, so check the prefix when copying setup code. Both are broken by a reserved address:
// 0xA0 after CIEDGE and 0xA8 after EIBOTH.
sfr CIEDGE  = 0x9F;
sfr CIPOLA  = 0xA1;
sfr CIBOTH  = 0xA2;
sfr CIFLAG  = 0xA3;
sfr CIENAB  = 0xA4;
sfr EIEDGE  = 0xA5;
sfr EIPOLA  = 0xA6;
sfr EIBOTH  = 0xA7;
sfr EIFLAG  = 0xA9;
sfr EIENAB  = 0xAA;
sfr I2CMR   = 0xAB;
sfr I2CSCLLR= 0xAC;
sfr I2CSCLHR= 0xAD;
sfr I2CSAR  = 0xAE;
sfr I2CSAR1 = 0xAF;
// 0xB0 is left free just before this, although this header declares no P3.
sfr PPGCR   = 0xB1;
sfr PPGCR1  = 0xB2;
sfr PPGCR2  = 0xB3;
// The three PPG pairs put H at the lower address, so unlike the timer pairs they cannot be covered
// by an sfr16 without swapping the bytes.
sfr PPGDH   = 0xB4;
sfr PPGDL   = 0xB5;
sfr PPGPH   = 0xB6;
sfr PPGPL   = 0xB7;
sfr PPGPXH  = 0xB8;
sfr PPGPXL  = 0xB9;
sfr T0CR    = 0xBA;
sfr T0CR1   = 0xBB;
sfr T0DRL   = 0xBC;
sfr T0DRH   = 0xBD;
sfr PWM0PRL = 0xBE;
sfr PWM0PRH = 0xBF;
sfr PWM0DRL = 0xC0;
sfr PWM0DRH = 0xC1;
sfr T1CR    = 0xC2;
sfr T1CR1   = 0xC3;
sfr T1DRL   = 0xC4;
sfr T1DRH   = 0xC5;
sfr PWM1PRL = 0xC6;
sfr PWM1PRH = 0xC7;
sfr PWM1DRL = 0xC8;
sfr PWM1DRH = 0xC9;
sfr T2CR    = 0xCA;
sfr T2CR1   = 0xCB;
sfr T2DRL   = 0xCC;
sfr T2DRH   = 0xCD;
sfr PWM2PRL = 0xCE;
sfr PWM2PRH = 0xCF;
// The step over 0xD0 falls between two pairs, so both PWM2 pairs stay adjacent, but PWM2DRL is 3
// above PWM2PRL instead of 2.
sfr PWM2DRL = 0xD1;
sfr PWM2DRH = 0xD2;
sfr T3CR    = 0xD3;
sfr T3CR1   = 0xD4;
sfr T3DRL   = 0xD5;
sfr T3DRH   = 0xD6;
sfr PWM3PRL = 0xD7;
sfr PWM3PRH = 0xD8;
sfr PWM3DRL = 0xD9;
sfr PWM3DRH = 0xDA;
sfr UCTRL1  = 0xDB;
sfr UCTRL2  = 0xDC;
sfr UCTRL3  = 0xDD;
sfr UBAUD   = 0xDE;
sfr USTAT   = 0xDF;
// 0xE0 is ACC, so UDATA moves to 0xE1. A register added after WDTMR can go on from 0xE4 but must
// stay clear of B at 0xF0.
sfr UDATA   = 0xE1;
sfr WDTR    = 0xE2;
sfr WDTMR   = 0xE3;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Expands to a bare assignment, so the caller supplies the semicolon. Call it after the peripheral
// setup, since enabled sources can interrupt from this point on.
#define sei()   EA = 1

#endif
